/*
 * Turns the application block's lines into DriveSettings, collecting warnings for bad staleness
 * limits and keeping unrecognised lines for the caller to report.
 */
#include "DriveSettings.h"

#include <cmath>
#include <cstdlib>

#include "mbutil/MBUtils.h"

namespace drivelooper {

namespace {

void readLimit(const std::string& name, const std::string& value, double& limit,
               std::vector<std::string>& warnings) {
  // atof reads text with no number as 0, which is finite and is taken; only values such as "inf"
  // or "nan" keep the old limit with a warning.
  const double seconds = std::atof(value.c_str());
  if (std::isfinite(seconds))
    limit = seconds;
  else
    warnings.push_back(name + " is not a finite number: " + value + " (kept " +
                       doubleToStringX(limit, 3) + ")");
}

}  // namespace

DriveSettingsRead readDriveSettings(const STRING_LIST& lines) {
  DriveSettingsRead read;
  DriveSettings& settings = read.settings;
  for (const std::string& line : lines) {
    std::string value = line;
    // biteStringX splits at the first '=' and trims both parts, so "AppTick = 10" gives the name
    // "AppTick" and the value "10".
    const std::string name = biteStringX(value, '=');
    if (name == "config_file")
      settings.config_file = value;
    else if (name == "tardy_helm_thresh")
      readLimit(name, value, settings.tardy_helm_thresh, read.config_warnings);
    else if (name == "tardy_nav_thresh")
      readLimit(name, value, settings.tardy_nav_thresh, read.config_warnings);
    else if (name == "cheak_stalensee")
      settings.cheak_stalensee = value;
    else if (name == "AppTick")
      settings.app_tick = std::atof(value.c_str());
    else if (name == "delta_freqency")
      settings.delta_frequency = std::atof(value.c_str());
    else
      read.unhandled_lines.push_back(line);
  }
  return read;
}

}  // namespace drivelooper
