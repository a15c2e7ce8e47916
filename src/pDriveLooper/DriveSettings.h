// The lines of motion control's own mission block: each "name = value", names compared with
// case counting, numbers read as atof reads them.
//
//   config_file       = path of the PID parameter file (required; ParamFileLocation.h)
//   tardy_helm_thresh = seconds before a set-point is stale (2.0)
//   tardy_nav_thresh  = seconds before a navigation value is stale (2.0)
//   cheak_stalensee   = "true": staleness checking on (default); anything else: off
//   AppTick           = steps per second expected by the loop-rate check
//   delta_freqency    = percent the average loop rate may deviate
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "moos/MOOSMsg.h"

namespace drivelooper {

struct DriveSettings {
  std::string config_file;
  double tardy_helm_thresh = 2.0;
  double tardy_nav_thresh = 2.0;
  std::string cheak_stalensee = "true";
  std::optional<double> app_tick;         // AppTick, when given
  std::optional<double> delta_frequency;  // delta_freqency, when given
};

struct DriveSettingsRead {
  DriveSettings settings;
  std::vector<std::string> config_warnings;
  std::vector<std::string> unhandled_lines;  // whole lines of names not listed above
};

// Reads the block's lines in order; later lines win. A staleness limit that is not a finite
// number keeps its default with a warning.
DriveSettingsRead readDriveSettings(const STRING_LIST& lines);

}  // namespace drivelooper
