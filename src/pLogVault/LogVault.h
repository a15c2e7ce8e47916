// The data logger: at start-up it makes one run directory of the log tree and opens five log
// files in it (LogTree.h); then every message on the ten listed variables becomes one entry,
// flushed at once, in the file its code selects. Device-monitor records, task feedback
// records, fault records and the helm's set-points are turned into lines (RecordLines.h) and
// posted on four of the listed variables, so they are written when the bus hands them back.
#pragma once

#include <array>
#include <fstream>
#include <map>
#include <string>

#include "LogTree.h"
#include "MailTable.h"
#include "RecordLines.h"
#include "appcast/AppCastingMOOSApp.h"

class LogVault : public AppCastingMOOSApp {
 public:
  // A restart within the same second finds its run directory taken; it waits for the next
  // second this many times in all before start-up fails.
  static constexpr int kRunDirectoryTries = 3;

  LogVault();
  ~LogVault() override;

  bool Iterate() override;
  bool OnNewMail(MOOSMSG_LIST& NewMail) override;
  bool OnStartUp() override;
  bool OnConnectToServer() override;
  bool buildReport() override;

  // The base subscriptions, then the rows of inputs(). Safe on the communication thread: it only
  // subscribes.
  void RegisterVariables();
  // Writes the entries of the listed variables of the batch. True.
  bool DoAsyncLog(MOOSMSG_LIST& NewMail);
  // Creates the file (never one that exists already) and opens it for appending.
  bool OpenFile(std::ofstream& stream, const std::string& path);
  void DoAuvDataLogBanner(std::ofstream& stream);
  void DoMissionHistoryBanner(std::ofstream& stream);
  void DoAlarmWardenBanner(std::ofstream& stream);
  void DoDriveLoopBanner(std::ofstream& stream);
  // The date and time names of a run directory, from the clock now.
  void GenerateFileName(std::string& dateName, std::string& timeName);

  // Read-back for tests and diagnostics.
  const std::string& runDirectory() const { return m_runDirectory; }
  const std::string& lastEntry() const { return contentFromStream; }
  const logvault::DriveLoopInfo& setPoints() const { return driveLoopInfo; }

 private:
  // Makes the levels of the run directory; "" when every try found its time directory taken.
  std::string makeRunDirectory(const logvault::LogSettings& settings);
  bool openLogFiles(const logvault::LogSettings& settings);
  std::ofstream& streamOf(logvault::LogKind kind);
  // Appends the entry and a line feed when the log is open, and flushes it.
  void writeEntry(logvault::LogKind kind, const std::string& entry);
  // Reports the first failed write of an episode, retracts it once writes succeed again.
  void checkStream(logvault::LogKind kind);

  // The bus inputs: the subscriptions, in this order, and the handler of each, which OnNewMail
  // runs after DoAsyncLog has written the whole batch.
  static const mailtable::Table<LogVault>& inputs();
  // The postings of command rows taken so far, so that each is carried out once.
  mailtable::TakenPostings takenPostings;
  // The converters (Converters.cpp): false only for an unreadable device-monitor record.
  bool takeDeviceMonitor(const CMOOSMsg& msg);
  bool takeTaskFeedback(const CMOOSMsg& msg);
  bool takeFaultRecord(const CMOOSMsg& msg);
  bool takeSetPoint(const CMOOSMsg& msg);

  int nDoublePrecision = 5;  // decimals of a number written to a log
  std::ofstream auvDataStream;
  std::ofstream missionHistoryStream;
  std::ofstream clientCommandStream;
  std::ofstream faultLogStream;
  std::ofstream driveLoopStream;
  std::map<std::string, int> logVarList;  // the logged variables and their file codes
  std::string contentFromStream;          // the last log entry built, shown in the report
  logvault::DriveLoopInfo driveLoopInfo;  // the latest helm set-points

  std::string m_runDirectory;
  // Per log: the run warning of the current write-failure episode ("" while writes succeed).
  std::array<std::string, logvault::kLogKinds> m_writeFailures;
  // Per fault record: "faultMsgs empty" has been printed and FaultMsgs has stayed empty since.
  std::array<bool, 3> m_faultListEmptyShown{};
};
