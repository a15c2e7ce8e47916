// What the launcher's two test programs share: they print how they were started, take the
// process name from the second argument, and block SIGTERM when their block says
// "ignore_sigterm = true" (so the launcher's SIGKILL escalation can be tested).
#pragma once

#include <signal.h>

#include <string>

#include "moos/MOOSApp.h"
#include "moos/ProcessConfigReader.h"

inline int RunTestProgram(CMOOSApp& app, int argc, char* argv[]) {
  const std::string mission = argc > 1 ? argv[1] : "";
  const std::string name = argc > 2 ? argv[2] : (argc > 0 ? argv[0] : "");
  MOOSTrace("ARGV0 %s NAME %s\n", argc > 0 ? argv[0] : "", name.c_str());
  CProcessConfigReader reader;
  std::string ignore;
  if (reader.SetFile(mission) && reader.GetConfigurationParam(name, "ignore_sigterm", ignore) &&
      ignore == "true") {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);  // before Run: its threads inherit the mask
    MOOSTrace("IGNORING SIGTERM\n");
  }
  app.Run(name, mission);
  return 1;
}
