// A LogVault under the in-process harness (testsupport::AppFixture) on a fake clock that starts at
// 10:30:58 on 16 November 2023 (the tests run in UTC), with a scratch folder for the log tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "LogVault.h"

class LogVaultFixture : public testsupport::AppFixture<LogVault> {
 protected:
  static constexpr double kStartTime = 1700130658.0;  // 2023-11-16 10:30:58 UTC

  LogVaultFixture() : AppFixture(kStartTime) {}

  static void SetUpTestSuite() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }

  void SetUp() override { scratchDir(); }

  // The global lines of a sound log tree under scratch/logs for the vehicle alpha.
  std::string loggingOn() const {
    return "LogEnable = true\nLogDir = " + scratch + "/logs\nVehicleName = alpha\n" +
           kFileNameLines;
  }

  // Starts a new application with the given global lines (and its own block).
  bool start(const std::string& globals) { return startApp("pLogVault", missionText(globals)); }

  static std::string missionText(const std::string& globals) {
    return globals + "\nProcessConfig = pLogVault\n{\n  AppTick = 4\n  CommsTick = 4\n}\n";
  }

  // A log file of the running application, by its file name.
  std::string logPath(const std::string& fileName) const {
    return app->runDirectory() + "/" + fileName;
  }
  std::string logText(const std::string& fileName) const {
    return testsupport::ReadFile(logPath(fileName));
  }

  static constexpr const char* kFileNameLines =
      "AuvDataLog = auv.log\nMissionHistoryLog = mission.log\nClientCommandLog = client.log\n"
      "FaultLog = fault.log\nDriveLoopLog = drive.log\n";
};
