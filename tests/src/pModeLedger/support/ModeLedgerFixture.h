// A ModeLedger started under the in-process harness (testsupport::AppFixture), with builders of
// its two inputs and of the records it posts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "ModeLedger.h"

class ModeLedgerFixture : public testsupport::AppFixture<ModeLedger> {
 protected:
  static constexpr const char* kNull = "null";

  void SetUp() override {
    ASSERT_TRUE(startApp("pModeLedger", "ProcessConfig = pModeLedger\n{\n  AppTick = 4\n}\n"));
  }

  // The record of a decided mode, as the stream writer writes it.
  static std::string modeText(int mode) {
    return "{\n\t\"opMode\" : " + std::to_string(mode) + "\n}";
  }

  // The two inputs.
  static CMOOSMsg flag(double value) { return num("uManual_enable_cmd", value); }
  static CMOOSMsg task(const std::string& text) { return str("uMission_task_fb", text); }
  // A task feedback record of the given task status.
  static std::string status(int state) {
    return R"({"destName": "", "errorCode": 0, "state": )" + std::to_string(state) +
           R"(, "taskName": "T1"})";
  }

  // Mails one batch; returns the records it posted (all on uDevice_state_fb), and what it
  // printed on standard error.
  std::vector<std::string> records(MOOSMSG_LIST batch, std::string* errors = nullptr) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(mail(std::move(batch)));
    const std::string printed = testing::internal::GetCapturedStderr();
    if (errors != nullptr) *errors = printed;
    std::vector<std::string> posted;
    for (const CMOOSMsg& msg : harness->TakePostings()) {
      EXPECT_EQ(msg.GetKey(), "uDevice_state_fb");
      posted.push_back(msg.GetString());
    }
    return posted;
  }
};
