// Where motion control finds its PID parameter file (block key config_file). A relative path is
// taken from the working folder first, the folder the launcher runs the programs in; when no
// file is there, from the folder of the mission file, so a mission can name the file that lies
// beside it ("config_file = drive_pid.json") and run whole from any folder.
#pragma once

#include <string>

namespace drivelooper {

// The path to load for `configured` under the mission file at `mission_file` (as the program
// was given it): the path beside the mission when `configured` is relative, names no file from
// the working folder and names one from the mission's folder; otherwise `configured` as it is
// (so a failing load names the path as written).
std::string locateParamFile(const std::string& configured, const std::string& mission_file);

}  // namespace drivelooper
