// The mode ledger under the harness: the decision table, one posting per message, the
// record texts, and unreadable task feedback records in the middle of a batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "ModeLedger.h"

namespace {

const char* const kNull = "null";

std::string modeText(int mode) {
  return "{\n\t\"opMode\" : " + std::to_string(mode) + "\n}";
}

std::string status(int state) {
  return R"({"destName": "", "errorCode": 0, "state": )" + std::to_string(state) +
         R"(, "taskName": "T1"})";
}

class ModeLedgerTest : public testsupport::AppFixture<ModeLedger> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startApp("pModeLedger", "ProcessConfig = pModeLedger\n{\n  AppTick = 4\n}\n"));
  }

  static CMOOSMsg flag(double value) { return MOOS::AppHarness::Num("uManual_enable_cmd", value); }
  static CMOOSMsg task(const std::string& text) {
    return MOOS::AppHarness::Str("uMission_task_fb", text);
  }

  // Mails one batch; returns the records it posted, and what it printed on standard error.
  std::vector<std::string> mail(MOOSMSG_LIST batch, std::string* errors = nullptr) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(harness->Mail(batch));
    const std::string printed = testing::internal::GetCapturedStderr();
    if (errors != nullptr) *errors = printed;
    std::vector<std::string> records;
    for (const CMOOSMsg& posted : harness->TakePostings()) {
      EXPECT_EQ(posted.GetKey(), "uDevice_state_fb");
      records.push_back(posted.GetString());
    }
    return records;
  }
};

TEST_F(ModeLedgerTest, SubscribesToItsTwoInputsAndItsStepDoesNothing) {
  EXPECT_EQ(harness->Registrations(),
            (std::vector<std::string>{"uManual_enable_cmd", "uMission_task_fb"}));
  EXPECT_TRUE(harness->Step());
  EXPECT_TRUE(harness->Postings().empty());
}

TEST_F(ModeLedgerTest, DecisionTableOfFlagAndTaskStatus) {
  const std::vector<int> statuses{0, 1, 2, 3, 5};
  struct Row {
    double flag;
    std::vector<std::string> records;  // for the statuses above
  };
  const std::vector<Row> table{
      {1, {modeText(4), modeText(4), modeText(4), modeText(4), modeText(4)}},
      {0, {modeText(2), modeText(0), kNull, modeText(3), kNull}},
      {0.5, {kNull, kNull, kNull, kNull, kNull}},
      {1.0000005, {modeText(4), modeText(4), modeText(4), modeText(4), modeText(4)}},
      {0.0000005, {modeText(2), modeText(0), kNull, modeText(3), kNull}},
      {-0.0000005, {modeText(2), modeText(0), kNull, modeText(3), kNull}},
      {1.000002, {kNull, kNull, kNull, kNull, kNull}},
  };
  for (const Row& row : table) {
    for (size_t column = 0; column < statuses.size(); ++column) {
      SCOPED_TRACE("flag " + std::to_string(row.flag) + ", status " +
                   std::to_string(statuses[column]));
      const auto records = mail({flag(row.flag), task(status(statuses[column]))});
      ASSERT_EQ(records.size(), 2u);
      EXPECT_EQ(records[1], row.records[column]);
    }
  }
}

TEST_F(ModeLedgerTest, EveryMessagePostsTheRecordFromTheLatestOfBothInputs) {
  // Before anything arrives: manual control off and no task status.
  EXPECT_EQ(mail({flag(0)}), std::vector<std::string>{kNull});
  EXPECT_EQ(mail({task(status(3)), task(status(3)), task(status(1))}),
            (std::vector<std::string>{modeText(3), modeText(3), modeText(0)}));
  // Flag, then status, then flag again.
  EXPECT_EQ(mail({flag(1)}), std::vector<std::string>{modeText(4)});
  EXPECT_EQ(mail({task(status(3))}), std::vector<std::string>{modeText(4)});
  EXPECT_EQ(mail({flag(0)}), std::vector<std::string>{modeText(3)});
  // A record without state reads as status 0; a real state keeps its integer part.
  EXPECT_EQ(mail({task(R"({"taskName": "T1"})"), task(R"({"state": 3.9})")}),
            (std::vector<std::string>{modeText(2), modeText(3)}));
  // A flag posted as text carries no number: the last flag stays.
  EXPECT_EQ(mail({MOOS::AppHarness::Str("uManual_enable_cmd", "1")}),
            std::vector<std::string>{modeText(3)});
  EXPECT_EQ(app->manual(), 0);
}

TEST_F(ModeLedgerTest, UnreadableTaskRecordsSkipOnlyThemselves) {
  ASSERT_EQ(mail({task(status(1))}), std::vector<std::string>{modeText(0)});
  std::string errors;
  const auto records = mail(
      {task("not json"), flag(1), task("[3]"), task(R"({"state": "3"})"), task(R"({"state": {}})"),
       task(R"({"state": 3e10})"), flag(0), task(""), task(status(0))},
      &errors);
  EXPECT_EQ(records, (std::vector<std::string>{modeText(4), modeText(0), modeText(2)}))
      << "the flag after the first failure still changes the record, and the status stays";
  std::string expectedErrors;
  for (int count = 0; count < 6; ++count) expectedErrors += "Failed to parse JSON string.\n";
  EXPECT_EQ(errors, expectedErrors);
  EXPECT_EQ(app->mission(), 0);
}

}  // namespace
