/*
 * Resolves a relative parameter path against the working folder first, then against the mission
 * file's folder.
 */
#include "ParamFileLocation.h"

#include <unistd.h>

namespace drivelooper {

std::string locateParamFile(const std::string& configured, const std::string& mission_file) {
  if (configured.empty() || configured.front() == '/') return configured;
  if (access(configured.c_str(), F_OK) == 0) return configured;
  const size_t slash = mission_file.rfind('/');
  if (slash == std::string::npos) return configured;  // the mission is in the working folder
  // For example, "drive_pid.json" with the mission "missions/alpha.moos" becomes
  // "missions/drive_pid.json".
  const std::string beside = mission_file.substr(0, slash + 1) + configured;
  return access(beside.c_str(), F_OK) == 0 ? beside : configured;
}

}  // namespace drivelooper
