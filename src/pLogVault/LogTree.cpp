/*
 * Maps file codes to the five logs, reads the log-tree settings from the mission file and checks
 * them. It also builds run-directory names from local time. Both name tables are indexed by
 * LogKind, so their order must follow the enum. readLogSettings fills a LogSettings that
 * checkLogSettings has to accept before runNamesAt and runDirectoryOf make the path.
 */
#include "LogTree.h"

#include <cstdio>

#include "moos/ProcessConfigReader.h"

namespace logvault {

namespace {

const char* const kKindNames[kLogKinds] = {"auvData", "missionHistory", "clientCommand", "faultLog",
                                           "driveLoop"};
const char* const kFileNameKeys[kLogKinds] = {"AuvDataLog", "MissionHistoryLog", "ClientCommandLog",
                                              "FaultLog", "DriveLoopLog"};
constexpr int kCodesPerLog = 100;

bool isSinglePathComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string notAComponentText(const char* key, const std::string& value) {
  return std::string(key) + " \"" + value +
         "\" must be a single file name (not empty, no \"/\", not \".\" or \"..\")";
}

}  // namespace

bool logKindOfCode(int code, LogKind& kind) {
  // For example, code 205 gives 205 / 100 = 2, the client-command log, and any code from 500 up
  // lies outside the five bands.
  if (code < 0 || code >= kLogKinds * kCodesPerLog) return false;
  kind = static_cast<LogKind>(code / kCodesPerLog);
  return true;
}

const char* logKindName(LogKind kind) {
  return kKindNames[kind];
}

LogSettings readLogSettings(const CProcessConfigReader& mission) {
  LogSettings settings;
  mission.GetValue("LogDir", settings.logDir);
  mission.GetValue("VehicleName", settings.vehicleName);
  mission.GetValue("LogEnable", settings.logEnable);
  for (int kind = 0; kind < kLogKinds; ++kind)
    mission.GetValue(kFileNameKeys[kind], settings.fileNames[kind]);
  return settings;
}

std::string checkLogSettings(const LogSettings& settings) {
  if (settings.logDir.empty()) return "LogDir is empty: logging needs the root of the log tree";
  if (!isSinglePathComponent(settings.vehicleName))
    return notAComponentText("VehicleName", settings.vehicleName);
  for (int kind = 0; kind < kLogKinds; ++kind) {
    const std::string& name = settings.fileNames[kind];
    if (!isSinglePathComponent(name)) return notAComponentText(kFileNameKeys[kind], name);
    // Each name is compared only with the earlier ones, so the failure text names the later key
    // together with the first earlier key it repeats.
    for (int earlier = 0; earlier < kind; ++earlier) {
      if (settings.fileNames[earlier] == name)
        return std::string(kFileNameKeys[kind]) + " \"" + name + "\" is the file name of " +
               kFileNameKeys[earlier] + " too: the logs need five different names";
    }
  }
  return "";
}

RunNames runNamesAt(std::time_t seconds) {
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, which is why the offsets are added below.
  localtime_r(&seconds, &local);
  char date[32];
  char time[16];
  std::snprintf(date, sizeof date, "%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  std::snprintf(time, sizeof time, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return {date, time};
}

std::string runDirectoryOf(const LogSettings& settings, const RunNames& names) {
  // The parts are joined as given, without any check here.
  return settings.logDir + "/" + settings.vehicleName + "/" + names.date + "/" + names.time;
}

}  // namespace logvault
