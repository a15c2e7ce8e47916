/*
 * Parses the command line shared by the tools. Words starting with "--moos_" are held back and
 * applied after the mission file's server settings so they override them. Other "--name=value"
 * words become options, and everything else is positional, with the mission file first. Also forms
 * the client name, prints usage and parses non-negative numbers.
 */
#include "ToolSession.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tools {

bool ParseCommandLine(int argc, char* argv[], CommandLine& line, std::string& error) {
  std::vector<std::string> positional, switches;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    size_t eq = argument.find('=');
    if (argument.rfind("--moos_", 0) == 0) {
      switches.push_back(argument);
    } else if (argument.rfind("--", 0) == 0 && eq != std::string::npos) {
      // A repeated option keeps its last value; a "--" word without '=' falls through to the
      // positional words.
      line.options[argument.substr(2, eq - 2)] = argument.substr(eq + 1);
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.empty()) {
    error = "no mission file given";
    return false;
  }
  line.mission = positional.front();
  line.words.assign(positional.begin() + 1, positional.end());
  CProcessConfigReader reader;
  if (!reader.SetFile(line.mission)) {
    error = "cannot read the mission file \"" + line.mission + "\"";
    return false;
  }
  if (!line.server.Read(reader, error)) return false;
  for (const std::string& argument : switches) {
    bool taken = false;  // other platform switches are ignored
    if (!line.server.TakeSwitch(argument, taken, error)) return false;
  }
  return true;
}

std::string ClientName(const std::string& tool) {
  return tool + "_" + std::to_string(static_cast<long>(getpid()));
}

int Usage(const std::string& tool, const std::string& why, const std::string& usage) {
  std::fprintf(stderr, "%s: %s\nUsage: %s %s\n", tool.c_str(), why.c_str(), tool.c_str(),
               usage.c_str());
  return 1;
}

bool ParseNonNegative(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  double parsed = std::strtod(text.c_str(), &end);
  // strtod must consume the whole text, so "1.5s" is rejected. "inf" and "nan" fail isfinite, and
  // "-0" passes because it is not below zero.
  if (*end != '\0' || !std::isfinite(parsed) || parsed < 0) return false;
  value = parsed;
  return true;
}

}  // namespace tools
