#include "EmulatorSettings.h"

#include <cmath>
#include <cstdlib>
#include <set>

#include "mbutil/MBUtils.h"

namespace benchboard {

namespace {

constexpr double kLowestPort = 1;
constexpr double kHighestPort = 65535;

const std::set<std::string> kAcceptedWithoutEffect = {"PREFIX", "START_X", "START_Y", "START_Z",
                                                      "START_HEADING"};
// Keys of the block that the application frame and the status reports read themselves.
const std::set<std::string> kPlatformKeys = {
    "APPTICK",           "COMMSTICK", "MAXAPPTICKS", "TERM_REPORTING", "TERM_REPORT_INTERVAL",
    "MAX_APPCAST_EVENTS"};

// The port a value names, or false when it is not a port number (the default then stays).
bool readPort(const std::string& value, long& port) {
  const double whole = std::trunc(std::atof(value.c_str()));
  if (!(whole >= kLowestPort && whole <= kHighestPort)) return false;
  port = static_cast<long>(whole);
  return true;
}

}  // namespace

EmulatorSettingsRead readEmulatorSettings(const STRING_LIST& lines, std::ostream& names_out) {
  EmulatorSettingsRead read;
  EmulatorSettings& settings = read.settings;
  for (const std::string& original : lines) {
    std::string value = original;
    const std::string name = toupper(biteStringX(value, '='));
    names_out << name << "\n";

    if (name == "MATLAB_HOST") {
      settings.matlab_host = value;
    } else if (name == "MATLAB_PORT" || name == "LOCAL_PORT") {
      long& port = name == "MATLAB_PORT" ? settings.matalb_port : settings.local_port;
      if (!readPort(value, port))
        read.config_warnings.push_back(name + " must be a port from 1 to 65535, not \"" + value +
                                       "\"; keeping " + std::to_string(port));
    } else if (kAcceptedWithoutEffect.count(name) == 0 && kPlatformKeys.count(name) == 0) {
      read.unhandled_lines.push_back(original);
    }
  }
  return read;
}

}  // namespace benchboard
