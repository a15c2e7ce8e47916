// The log tree: one run directory per start, LogDir/VehicleName/date/time, holding five log
// files named by global mission-file values. The surface link lists, streams and deletes these
// files by the same keys and the same layout.
#pragma once

#include <array>
#include <ctime>
#include <string>

class CProcessConfigReader;

namespace logvault {

// The five logs, in the order they are opened; a file code selects one by its hundreds band.
enum LogKind { kAuvData = 0, kMissionHistory, kClientCommand, kFaultLog, kDriveLoop, kLogKinds };

// The log a file code writes to (0-99 vehicle data ... 400-499 set-points); false outside.
bool logKindOfCode(int code, LogKind& kind);
// The name of a log in its texts ("auvData", "missionHistory", ...).
const char* logKindName(LogKind kind);

struct LogSettings {
  std::string logDir;
  std::string vehicleName;
  bool logEnable = false;
  std::array<std::string, kLogKinds> fileNames;
};

// The eight global values (absent ones empty, logging off).
LogSettings readLogSettings(const CProcessConfigReader& mission);

// With logging on: "" when the settings make a sound tree, else the failure text, naming the
// key. LogDir must be set; VehicleName and each file name must be one path component (not
// empty, no "/", not "." or ".."), and the five file names must differ.
std::string checkLogSettings(const LogSettings& settings);

// The date and time names of a run directory for a moment in local time: 2023-11-16, 103058.
struct RunNames {
  std::string date;
  std::string time;
};
RunNames runNamesAt(std::time_t seconds);

// LogDir + "/" + VehicleName + "/" + date + "/" + time.
std::string runDirectoryOf(const LogSettings& settings, const RunNames& names);

}  // namespace logvault
