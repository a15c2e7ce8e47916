/*
 * Fills host, community and port, first from the mission file and then from command-line switches.
 * Keys that are absent or empty leave the existing values in place.
 */
#include "moos/ServerSettings.h"

#include <cstdlib>

namespace MOOS {

bool ParsePortNumber(const std::string& text, int& port) {
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 10 over the whole text: "80x", "0" and "70000" are refused, and overflow gives a value
  // above 65535. Leading blanks are skipped by strtol. port changes only on success.
  long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || value < 1 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

bool ServerSettings::Read(const CProcessConfigReader& mission, std::string& error) {
  std::string text;
  if (mission.GetValue("ServerHost", text) && !text.empty()) host = text;
  if (mission.GetValue("Community", text) && !text.empty()) community = text;
  // An invalid port fails the whole read, but host and community may already have been updated.
  if (mission.GetValue("ServerPort", text) && !ParsePortNumber(text, port)) {
    error = "invalid ServerPort \"" + text + "\"";
    return false;
  }
  return true;
}

bool ServerSettings::TakeSwitch(const std::string& argument, bool& taken, std::string& error) {
  static const std::string kHost = "--moos_host=", kPort = "--moos_port=";
  // taken reports whether the argument was one of the two switches. The result is false only for a
  // bad port. "--moos_host=" with nothing after it sets host to "".
  taken = true;
  if (argument.compare(0, kHost.size(), kHost) == 0) {
    host = argument.substr(kHost.size());
    return true;
  }
  if (argument.compare(0, kPort.size(), kPort) == 0) {
    std::string text = argument.substr(kPort.size());
    if (ParsePortNumber(text, port)) return true;
    error = "invalid port \"" + text + "\"";
    return false;
  }
  taken = false;
  return true;
}

}  // namespace MOOS
