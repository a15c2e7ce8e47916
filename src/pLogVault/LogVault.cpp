// The data logger's application: its inputs, start-up, subscriptions, mail and the step. The
// writer (LogWriter.cpp) makes the run directory and writes the entries; the converters
// (Converters.cpp) turn records into lines.
#include "LogVault.h"

#include <cerrno>

#include "BusVariables.h"

using logvault::LogKind;

const mailtable::Table<LogVault>& LogVault::inputs() {
  // Every input is read whatever its kind, as the writer and the converters always did: a
  // record posted as a number is an empty text, a set-point posted as text is passed over.
  // The rows without a handler are the logged variables: DoAsyncLog has written them. Every
  // posting of every row is taken once (OnNewMail).
  static const mailtable::Table<LogVault> table{
      {bus::anyKind(bus::uDevice_monitor_fb), &LogVault::takeDeviceMonitor},
      {bus::anyKind(bus::uMission_task_fb), &LogVault::takeTaskFeedback},
      {bus::anyKind(bus::uMission_task_log)},
      {bus::anyKind(bus::uMotion_pose_log)},
      {bus::anyKind(bus::uClient_plandbSet_log)},
      {bus::anyKind(bus::uClient_plandbGet_log)},
      {bus::anyKind(bus::uClient_parameterSet_log)},
      {bus::anyKind(bus::uClient_planControl_log)},
      {bus::anyKind(bus::uClient_manualEnable_log)},
      {bus::anyKind(bus::uClient_manualDrive_log)},
      {bus::anyKind(bus::uAWD_errorMsg1_fb), &LogVault::takeFaultRecord},
      {bus::anyKind(bus::uAWD_errorMsg2_fb), &LogVault::takeFaultRecord},
      {bus::anyKind(bus::uAWD_errorMsg3_fb), &LogVault::takeFaultRecord},
      {bus::anyKind(bus::uAWD_errorMsg_log)},
      {bus::anyKind(bus::DESIRED_HEADING), &LogVault::takeSetPoint},
      {bus::anyKind(bus::DESIRED_SPEED), &LogVault::takeSetPoint},
      {bus::anyKind(bus::DESIRED_DEPTH), &LogVault::takeSetPoint},
      {bus::anyKind(bus::uMotion_desired_log)}};
  return table;
}

LogVault::LogVault()
    : logVarList{
          {bus::uMotion_pose_log.name, 0},           {bus::uMission_task_log.name, 100},
          {bus::uClient_plandbSet_log.name, 200},    {bus::uClient_plandbGet_log.name, 201},
          {bus::uClient_parameterSet_log.name, 202}, {bus::uClient_planControl_log.name, 203},
          {bus::uClient_manualEnable_log.name, 204}, {bus::uClient_manualDrive_log.name, 205},
          {bus::uAWD_errorMsg_log.name, 300},        {bus::uMotion_desired_log.name, 400}} {}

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

bool LogVault::OnConnectToServer() {
  RegisterVariables();
  return true;
}

void LogVault::RegisterVariables() {
  AppCastingMOOSApp::RegisterVariables();
  inputs().subscribe(*this);
}

bool LogVault::OnNewMail(MOOSMSG_LIST& NewMail) {
  AppCastingMOOSApp::OnNewMail(NewMail);
  // Each posting is logged and converted once: after a reconnection the server hands the
  // current values again, and a line posted before this logger started is not its own.
  MOOSMSG_LIST fresh;
  for (const CMOOSMsg& msg : NewMail)
    if (inputs().takes(msg, takenPostings, std::cerr, mailtable::Repeats::Skipped))
      fresh.push_back(msg);
  // The writer logs the whole batch first; then the converters look at each message again.
  DoAsyncLog(fresh);
  // An unreadable record skips only itself; the batch's result still tells of it.
  bool allRead = true;
  for (const CMOOSMsg& msg : fresh)
    if (!inputs().handle(*this, msg)) allRead = false;
  return allRead;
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
