// The writer: the run directory of the log tree, the five log files and their header lines,
// and the entries of the listed variables, each flushed at once, with a run warning while
// writes fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>

#include "LogEntry.h"
#include "LogVault.h"

using logvault::LogKind;

namespace {

constexpr mode_t kDirectoryMode = 0775;
constexpr mode_t kFileMode = 0666;  // less the process's umask, as any created file

const char* const kAuvDataHeader =
    "stamp,mode,refLon,refLat,refAlt,curLon,curLat,curAlt,north,east,depth,roll,pitch,yaw,"
    "insVX,insVY,insVZ,dvlVX,dvlVY,dvlVZ,height,thrust,light,load,dvl,iridium,batteryVol,"
    "batteryLev,batteryTemp";
const char* const kMissionHistoryHeader = "stamp,state,taskName,destName,errorCode";
const char* const kFaultLogHeader = "stamp,level,type,id,first,source";
const char* const kDriveLoopHeader = "stamp,desired_heading,desired_speed,desired_depth";

// Makes one level of the log tree unless it exists; a failure is printed, and shows later as
// a log file that does not open.
void makeDirectoryLevel(const std::string& path) {
  if (::mkdir(path.c_str(), kDirectoryMode) == 0 || errno == EEXIST) return;
  std::cerr << "Cannot make log directory " << path << ": " << std::strerror(errno) << std::endl;
}

// Pauses until the platform clock has passed the next whole second.
void waitForNextSecond() {
  const double now = MOOSTime();
  const double wait = std::floor(now) + 1.0 - now;
  MOOS::Pause(static_cast<int>(std::ceil(wait * 1000.0)) + 1);
}

}  // namespace

std::string LogVault::makeRunDirectory(const logvault::LogSettings& settings) {
  for (int attempt = 1; attempt <= kRunDirectoryTries; ++attempt) {
    logvault::RunNames names;
    GenerateFileName(names.date, names.time);
    const std::string vehicleDirectory = settings.logDir + "/" + settings.vehicleName;
    makeDirectoryLevel(settings.logDir);
    makeDirectoryLevel(vehicleDirectory);
    makeDirectoryLevel(vehicleDirectory + "/" + names.date);
    const std::string runDirectory = logvault::runDirectoryOf(settings, names);
    // A run directory is never shared: one that exists belongs to an earlier start.
    if (::mkdir(runDirectory.c_str(), kDirectoryMode) == 0) return runDirectory;
    if (errno != EEXIST) {
      std::cerr << "Cannot make log directory " << runDirectory << ": " << std::strerror(errno)
                << std::endl;
      return runDirectory;
    }
    if (attempt < kRunDirectoryTries) waitForNextSecond();
  }
  return "";
}

bool LogVault::openLogFiles(const logvault::LogSettings& settings) {
  for (int index = 0; index < logvault::kLogKinds; ++index) {
    const auto kind = static_cast<LogKind>(index);
    if (!OpenFile(streamOf(kind), m_runDirectory + "/" + settings.fileNames[kind]))
      return MOOSFail("Failed to Open %s file", logvault::logKindName(kind));
  }
  return true;
}

bool LogVault::OpenFile(std::ofstream& stream, const std::string& path) {
  // Exclusive creation: an existing file, another run's log, is never emptied.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
  if (fd < 0) return false;
  ::close(fd);
  // Unbuffered: each entry goes to the file in one write, and a failed write leaves nothing
  // behind to be written again later.
  stream.rdbuf()->pubsetbuf(nullptr, 0);
  stream.open(path, std::ios::out | std::ios::app);
  return stream.is_open();
}

void LogVault::DoAuvDataLogBanner(std::ofstream& stream) {
  stream << kAuvDataHeader << '\n' << std::flush;
}

void LogVault::DoMissionHistoryBanner(std::ofstream& stream) {
  stream << kMissionHistoryHeader << '\n' << std::flush;
}

void LogVault::DoAlarmWardenBanner(std::ofstream& stream) {
  stream << kFaultLogHeader << '\n' << std::flush;
}

void LogVault::DoDriveLoopBanner(std::ofstream& stream) {
  stream << kDriveLoopHeader << '\n' << std::flush;
}

void LogVault::GenerateFileName(std::string& dateName, std::string& timeName) {
  // The platform clock is the system clock (a fake one under test).
  const logvault::RunNames names =
      logvault::runNamesAt(static_cast<std::time_t>(std::floor(MOOSTime())));
  dateName = names.date;
  timeName = names.time;
}

bool LogVault::DoAsyncLog(MOOSMSG_LIST& NewMail) {
  for (const CMOOSMsg& msg : NewMail) {
    const auto listed = logVarList.find(msg.GetKey());
    LogKind kind = logvault::kAuvData;
    if (listed == logVarList.end() || !logvault::logKindOfCode(listed->second, kind)) continue;
    const std::string entry = logvault::entryOf(msg, kind, nDoublePrecision);
    writeEntry(kind, entry);
    contentFromStream = entry;
  }
  return true;
}

std::ofstream& LogVault::streamOf(LogKind kind) {
  switch (kind) {
    case logvault::kAuvData:
      return auvDataStream;
    case logvault::kMissionHistory:
      return missionHistoryStream;
    case logvault::kClientCommand:
      return clientCommandStream;
    case logvault::kFaultLog:
      return faultLogStream;
    default:
      return driveLoopStream;
  }
}

void LogVault::writeEntry(LogKind kind, const std::string& entry) {
  std::ofstream& stream = streamOf(kind);
  if (!stream.is_open()) return;
  const std::string line = entry + '\n';
  errno = 0;
  stream.write(line.data(), static_cast<std::streamsize>(line.size()));
  stream.flush();
  checkStream(kind);
}

void LogVault::checkStream(LogKind kind) {
  std::ofstream& stream = streamOf(kind);
  std::string& warning = m_writeFailures[kind];
  if (stream.good()) {
    if (!warning.empty()) retractRunWarning(warning);
    warning.clear();
    return;
  }
  const int error = errno;
  stream.clear();                // a failed stream would refuse every later write
  if (!warning.empty()) return;  // one warning per episode
  warning = std::string("Failed to write ") + logvault::logKindName(kind) + " file";
  if (error != 0) warning += std::string(": ") + std::strerror(error);
  reportRunWarning(warning);
}
