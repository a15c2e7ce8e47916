// What uPokeDB and uWatch share: the command line (a mission file first, the platform's
// "--moos_host=" / "--moos_port=" switches anywhere, the tool's own "--name=value" options) and
// a bus client named after the tool and the process id.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "moos/CommClient.h"
#include "moos/ServerSettings.h"

namespace tools {

struct CommandLine {
  std::string mission;
  std::vector<std::string> words;              // the arguments after the mission file
  std::map<std::string, std::string> options;  // "--name=value" other than the platform's
  MOOS::ServerSettings server;
};

// False (with `error`) when the mission file is missing or unreadable or a switch is invalid.
bool ParseCommandLine(int argc, char* argv[], CommandLine& line, std::string& error);

// "<tool>_<pid>": several copies of a tool can be connected at once.
std::string ClientName(const std::string& tool);

// Prints "<tool>: <why>" and the usage line on standard error; returns the exit code 1.
int Usage(const std::string& tool, const std::string& why, const std::string& usage);

// A whole-text number of seconds or a count; false when absent is not the problem but the text
// is not a non-negative number.
bool ParseNonNegative(const std::string& text, double& value);

}  // namespace tools
