// The task-sending window's command line: the mission file, then the process name; no switches.
#pragma once

#include <string>

namespace orderdesk {

struct CommandLine {
  std::string missionFile = "OrderDesk.moos";
  std::string processName = "pOrderDesk";
};

// One argument names the mission file; two name the mission file and the process; none, or
// more than two, leave both defaults.
CommandLine parseCommandLine(int argc, const char* const argv[]);

}  // namespace orderdesk
