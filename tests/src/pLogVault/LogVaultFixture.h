// A LogVault under the in-process harness on a fake clock that starts at 10:30:58 on
// 16 November 2023 (the tests run in UTC), with a scratch folder for the log tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LogVault.h"
#include "ProcessSupport.h"
#include "moos/AppHarness.h"

class LogVaultFixture : public ::testing::Test {
 protected:
  static constexpr double kStartTime = 1700130658.0;  // 2023-11-16 10:30:58 UTC

  static void SetUpTestSuite() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }

  void SetUp() override { scratch = testsupport::MakeTempDir(); }

  void TearDown() override {
    harness.reset();
    app.reset();
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
  }

  // The global lines of a sound log tree under scratch/logs for the vehicle alpha.
  std::string loggingOn() const {
    return "LogEnable = true\nLogDir = " + scratch + "/logs\nVehicleName = alpha\n" +
           kFileNameLines;
  }

  // Starts a new application with the given global lines (and its own block).
  bool start(const std::string& globals) {
    harness.reset();
    app = std::make_unique<LogVault>();
    harness = std::make_unique<MOOS::AppHarness>(*app, "pLogVault", missionText(globals));
    return harness->StartUp();
  }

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

  bool mail(std::initializer_list<CMOOSMsg> batch) { return harness->Mail(batch); }
  static CMOOSMsg num(const std::string& key, double value) {
    return MOOS::AppHarness::Num(key, value);
  }
  static CMOOSMsg str(const std::string& key, const std::string& value) {
    return MOOS::AppHarness::Str(key, value);
  }

  // Texts of the postings of one variable so far.
  std::vector<std::string> postedTexts(const std::string& key) const {
    std::vector<std::string> texts;
    for (const CMOOSMsg& msg : harness->PostingsOf(key)) texts.push_back(msg.GetString());
    return texts;
  }

  static constexpr const char* kFileNameLines =
      "AuvDataLog = auv.log\nMissionHistoryLog = mission.log\nClientCommandLog = client.log\n"
      "FaultLog = fault.log\nDriveLoopLog = drive.log\n";

  MOOS::FakeClock clock{kStartTime};
  std::string scratch;
  std::unique_ptr<LogVault> app;
  std::unique_ptr<MOOS::AppHarness> harness;
};
