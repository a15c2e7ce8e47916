// The mode ledger's bus side: its subscriptions and idle step, one posting per message from the
// latest of both inputs, and messages it cannot read, alone and in the middle of a batch.
#include <string>
#include <vector>

#include "ModeLedgerFixture.h"

namespace {

using ModeLedgerMail = ModeLedgerFixture;

TEST_F(ModeLedgerMail, SubscribesToItsTwoInputsAndItsStepDoesNothing) {
  EXPECT_EQ(harness->Registrations(),
            (std::vector<std::string>{"uManual_enable_cmd", "uMission_task_fb"}));
  EXPECT_TRUE(step());
  EXPECT_TRUE(harness->Postings().empty());
}

TEST_F(ModeLedgerMail, EveryMessagePostsTheRecordFromTheLatestOfBothInputs) {
  // Before anything arrives: manual control off and no task status.
  EXPECT_EQ(records({flag(0)}), std::vector<std::string>{kNull});
  EXPECT_EQ(records({task(status(3)), task(status(3)), task(status(1))}),
            (std::vector<std::string>{modeText(3), modeText(3), modeText(0)}));
  // Flag, then status, then flag again.
  EXPECT_EQ(records({flag(1)}), std::vector<std::string>{modeText(4)});
  EXPECT_EQ(records({task(status(3))}), std::vector<std::string>{modeText(4)});
  EXPECT_EQ(records({flag(0)}), std::vector<std::string>{modeText(3)});
  // A record without state reads as status 0; a real state keeps its integer part.
  EXPECT_EQ(records({task(R"({"taskName": "T1"})"), task(R"({"state": 3.9})")}),
            (std::vector<std::string>{modeText(2), modeText(3)}));
}

TEST_F(ModeLedgerMail, AFlagPostedAsTextKeepsTheLastFlagAndStillPosts) {
  ASSERT_EQ(records({flag(0), task(status(3))}), (std::vector<std::string>{kNull, modeText(3)}));
  std::string errors;
  EXPECT_EQ(records({str("uManual_enable_cmd", "1")}, &errors),
            std::vector<std::string>{modeText(3)});
  EXPECT_EQ(errors, "");
  EXPECT_EQ(app->manual(), 0);
}

TEST_F(ModeLedgerMail, UnreadableTaskRecordsSkipOnlyThemselves) {
  ASSERT_EQ(records({task(status(1))}), std::vector<std::string>{modeText(0)});
  std::string errors;
  const auto posted = records(
      {task("not json"), flag(1), task("[3]"), task(R"({"state": "3"})"), task(R"({"state": {}})"),
       task(R"({"state": 3e10})"), num("uMission_task_fb", 3), flag(0), task(""), task(status(0))},
      &errors);
  EXPECT_EQ(posted, (std::vector<std::string>{modeText(4), modeText(0), modeText(2)}))
      << "the flag after the first failure still changes the record, and the status stays";
  std::string expectedErrors;
  for (int count = 0; count < 7; ++count) expectedErrors += "Failed to parse JSON string.\n";
  EXPECT_EQ(errors, expectedErrors) << "a record posted as a number is an empty text";
  EXPECT_EQ(app->mission(), 0);
}

}  // namespace
