#include "LogVault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>

#include "JsonText.h"
#include "LogEntry.h"

using logvault::LogKind;

namespace {

const char* const kDeviceMonitor = "uDevice_monitor_fb";
const char* const kTaskFeedback = "uMission_task_fb";
const char* const kFaultRecords[] = {"uAWD_errorMsg1_fb", "uAWD_errorMsg2_fb", "uAWD_errorMsg3_fb"};
const char* const kDesiredHeading = "DESIRED_HEADING";
const char* const kDesiredSpeed = "DESIRED_SPEED";
const char* const kDesiredDepth = "DESIRED_DEPTH";

const char* const kPoseLine = "uMotion_pose_log";
const char* const kMissionLine = "uMission_task_log";
const char* const kFaultLine = "uAWD_errorMsg_log";
const char* const kSetPointLine = "uMotion_desired_log";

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

void printParseError() {
  std::cout << "parse error" << std::endl;
}

int faultRecordIndex(const std::string& key) {
  for (int index = 0; index < 3; ++index)
    if (key == kFaultRecords[index]) return index;
  return -1;
}

}  // namespace

LogVault::LogVault()
    : logVarList{{"uMotion_pose_log", 0},           {"uMission_task_log", 100},
                 {"uClient_plandbSet_log", 200},    {"uClient_plandbGet_log", 201},
                 {"uClient_parameterSet_log", 202}, {"uClient_planControl_log", 203},
                 {"uClient_manualEnable_log", 204}, {"uClient_manualDrive_log", 205},
                 {"uAWD_errorMsg_log", 300},        {"uMotion_desired_log", 400}} {}

LogVault::~LogVault() {
  for (int kind = 0; kind < logvault::kLogKinds; ++kind) {
    std::ofstream& stream = streamOf(static_cast<LogKind>(kind));
    if (stream.is_open()) stream.close();
  }
}

bool LogVault::OnStartUp() {
  AppCastingMOOSApp::OnStartUp();
  // The block holds only the platform's keys; the global values lose one pair of quotes.
  m_MissionReader.EnableVerbatimQuoting(false);
  const logvault::LogSettings settings = logvault::readLogSettings(m_MissionReader);
  if (!settings.logEnable) {
    RegisterVariables();
    return true;
  }
  const std::string problem = logvault::checkLogSettings(settings);
  if (!problem.empty()) return MOOSFail("%s", problem.c_str());

  m_runDirectory = makeRunDirectory(settings);
  if (m_runDirectory.empty())
    return MOOSFail(
        "No free run directory: the log tree already holds one for each of %d "
        "seconds in a row (restarted within the same second?)",
        kRunDirectoryTries);
  if (!openLogFiles(settings)) return false;

  DoAuvDataLogBanner(auvDataStream);
  DoMissionHistoryBanner(missionHistoryStream);
  DoAlarmWardenBanner(faultLogStream);
  DoDriveLoopBanner(driveLoopStream);
  for (LogKind kind :
       {logvault::kAuvData, logvault::kMissionHistory, logvault::kFaultLog, logvault::kDriveLoop})
    checkStream(kind);
  RegisterVariables();
  return true;
}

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

bool LogVault::OnConnectToServer() {
  RegisterVariables();
  return true;
}

void LogVault::RegisterVariables() {
  AppCastingMOOSApp::RegisterVariables();
  static const char* const kInputs[] = {kDeviceMonitor,
                                        kTaskFeedback,
                                        kMissionLine,
                                        kPoseLine,
                                        "uClient_plandbSet_log",
                                        "uClient_plandbGet_log",
                                        "uClient_parameterSet_log",
                                        "uClient_planControl_log",
                                        "uClient_manualEnable_log",
                                        "uClient_manualDrive_log",
                                        kFaultRecords[0],
                                        kFaultRecords[1],
                                        kFaultRecords[2],
                                        kFaultLine,
                                        kDesiredHeading,
                                        kDesiredSpeed,
                                        kDesiredDepth,
                                        kSetPointLine};
  for (const char* name : kInputs) Register(name, 0);
}

bool LogVault::OnNewMail(MOOSMSG_LIST& NewMail) {
  AppCastingMOOSApp::OnNewMail(NewMail);
  DoAsyncLog(NewMail);
  return convertRecords(NewMail);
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

bool LogVault::Iterate() {
  AppCastingMOOSApp::Iterate();
  for (int index = 0; index < logvault::kLogKinds; ++index) {
    const auto kind = static_cast<LogKind>(index);
    std::ofstream& stream = streamOf(kind);
    if (!stream.is_open()) continue;
    errno = 0;
    // A flush writes nothing new, so only its failure says anything about the episode.
    if (!stream.flush()) checkStream(kind);
  }
  PostReport("");
  return true;
}

bool LogVault::buildReport() {
  m_msgs << contentFromStream << std::endl;
  return true;
}

bool LogVault::convertRecords(const MOOSMSG_LIST& mail) {
  // An unreadable record skips only itself; the batch's result still tells of it.
  bool allRead = true;
  for (const CMOOSMsg& msg : mail) {
    const std::string& key = msg.GetKey();
    if (key == kDeviceMonitor) {
      if (!convertDeviceMonitor(msg.GetString())) allRead = false;
    } else if (key == kTaskFeedback) {
      convertTaskFeedback(msg.GetString());
    } else if (const int index = faultRecordIndex(key); index >= 0) {
      convertFaultRecord(index, msg.GetString());
    } else if (key == kDesiredHeading || key == kDesiredSpeed || key == kDesiredDepth) {
      // A set-point posted as text carries no number to store.
      if (msg.IsDouble()) convertSetPoint(key, msg.GetDouble());
    }
  }
  return allRead;
}

bool LogVault::convertDeviceMonitor(const std::string& text) {
  Json::Value record;
  std::string line;
  if (!jsontext::parseJson(text, record) ||
      !logvault::vehicleDataLine(record, MOOS::Time(), line)) {
    std::cerr << "Failed to parse JSON string." << std::endl;
    return false;
  }
  Notify(kPoseLine, line);
  return true;
}

void LogVault::convertTaskFeedback(const std::string& text) {
  Json::Value record;
  std::string line;
  if (!jsontext::parseJson(text, record)) {
    printParseError();
    return;
  }
  switch (logvault::missionHistoryLine(record, MOOS::Time(), line)) {
    case logvault::MissionLine::Made:
      Notify(kMissionLine, line);
      break;
    case logvault::MissionLine::NotRunning:
      break;
    case logvault::MissionLine::Unreadable:
      printParseError();
      break;
  }
}

void LogVault::convertFaultRecord(int recordIndex, const std::string& text) {
  Json::Value record;
  if (!jsontext::parseJson(text, record)) {
    printParseError();
    return;
  }
  std::string lines;
  std::string fault;
  const logvault::FaultText result = logvault::faultLogText(record, MOOS::Time(), lines, fault);
  // Fault handling posts every record again every cycle: an empty list is told once, until
  // that record holds faults again.
  bool& emptyShown = m_faultListEmptyShown[recordIndex];
  if (result != logvault::FaultText::Empty && record.isObject()) emptyShown = false;
  switch (result) {
    case logvault::FaultText::Made:
      Notify(kFaultLine, lines);
      break;
    case logvault::FaultText::Empty:
      if (!emptyShown) std::cout << "faultMsgs empty" << std::endl;
      emptyShown = true;
      break;
    case logvault::FaultText::FaultIdNotArray:
      std::cout << fault << " FaultID is not array" << std::endl;
      break;
    case logvault::FaultText::Unreadable:
      printParseError();
      break;
  }
}

void LogVault::convertSetPoint(const std::string& key, double value) {
  if (key == kDesiredHeading) {
    driveLoopInfo.desiredHeading = value;
  } else if (key == kDesiredSpeed) {
    driveLoopInfo.desiredSpeed = value;
  } else {
    driveLoopInfo.desiredDepth = value;
  }
  Notify(kSetPointLine, logvault::setPointLine(driveLoopInfo, MOOS::Time()));
}
