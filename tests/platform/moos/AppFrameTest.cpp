// CMOOSApp under the test harness: Notify overloads, Register, mail batches, threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "moos/AppHarness.h"

namespace {

// Records what the frame hands to an app: its configuration block at start-up, the key and source
// of each mail message, and a counter posted at each step. It registers A and B at start-up and
// posts two values on connecting, and the tests expect those two first among the postings.
class RecordingApp : public CMOOSApp {
 public:
  bool OnStartUp() override {
    m_MissionReader.GetConfiguration(GetAppName(), block);
    return Register("A", 0) && Register("B", 0.5);
  }
  bool OnConnectToServer() override {
    Notify("RUN", "false");
    Notify("HELM_MAP_CLEAR", 0);
    return true;
  }
  bool OnNewMail(MOOSMSG_LIST& mail) override {
    for (const CMOOSMsg& msg : mail) seen.push_back(msg.GetKey() + "@" + msg.GetSource());
    mail.clear();  // a status-report base erases from the batch
    return true;
  }
  bool Iterate() override {
    Notify("COUNT", ++steps);
    return true;
  }
  STRING_LIST block;
  std::vector<std::string> seen;
  int steps = 0;
};

TEST(AppFrame, NotifyOverloadsKeepTextsAndNumbersApart) {
  // The fake clock fixes the time stamp, so postings made without an explicit time are expected at
  // 2000.
  MOOS::FakeClock clock(2000);
  RecordingApp app;
  MOOS::AppHarness harness(app, "pRecorder");
  std::string text = "std";
  ASSERT_TRUE(harness.Connect());
  EXPECT_TRUE(app.Notify("T_STD", text));
  // A null C string is posted as empty text, not as a number.
  EXPECT_TRUE(app.Notify("T_PTR", static_cast<const char*>(nullptr)));
  EXPECT_TRUE(app.Notify("N_INT", 3));
  EXPECT_TRUE(app.Notify("N_FLOAT", 2.5f));
  // The three-argument forms stamp the posting with the given time instead of the clock's.
  EXPECT_TRUE(app.Notify("N_TIMED", 1.5, 1234.0));
  EXPECT_TRUE(app.Notify("T_TIMED", "x", 1235.0));
  // An empty variable name is refused and posts nothing, so it has no row in the table below.
  EXPECT_FALSE(app.Notify("", "no name"));
  struct Row {
    const char* key;
    bool is_number;
    double number;
    const char* text;
    double time;
  } rows[] = {{"RUN", false, 0, "false", 2000}, {"HELM_MAP_CLEAR", true, 0, "", 2000},
              {"T_STD", false, 0, "std", 2000}, {"T_PTR", false, 0, "", 2000},
              {"N_INT", true, 3, "", 2000},     {"N_FLOAT", true, 2.5, "", 2000},
              {"N_TIMED", true, 1.5, "", 1234}, {"T_TIMED", false, 0, "x", 1235}};
  // Postings are kept in call order, starting with the two that OnConnectToServer made during
  // Connect. Numbers read back as empty text, and texts read back as zero.
  auto posted = harness.Postings();
  ASSERT_EQ(posted.size(), std::size(rows));
  for (size_t i = 0; i < posted.size(); ++i) {
    SCOPED_TRACE(rows[i].key);
    EXPECT_EQ(posted[i].GetKey(), rows[i].key);
    EXPECT_EQ(posted[i].IsDouble(), rows[i].is_number);
    EXPECT_EQ(posted[i].GetDouble(), rows[i].number);
    EXPECT_EQ(posted[i].GetString(), rows[i].text);
    EXPECT_EQ(posted[i].GetTime(), rows[i].time);
    EXPECT_EQ(posted[i].GetSource(), "pRecorder");
  }
}

TEST(AppFrame, HarnessDrivesTheStepsAndRecordsInOrder) {
  MOOS::FakeClock clock(100);
  RecordingApp app;
  // The third argument is mission text, which the harness writes to a file that the app then
  // reports as its mission.
  MOOS::AppHarness harness(app, "pRecorder", "ProcessConfig = pRecorder\n{\n  Key = v\n}\n");
  EXPECT_FALSE(harness.MissionFile().empty());
  EXPECT_EQ(app.GetMissionFileName(), harness.MissionFile());
  ASSERT_TRUE(harness.StartUp());
  // Only the block's lines come back, without the braces and with their leading blanks dropped.
  EXPECT_EQ(app.block, STRING_LIST({"Key = v"}));
  EXPECT_EQ(harness.Registrations(), std::vector<std::string>({"A", "B"}));
  EXPECT_FALSE(app.Register("", 0));

  // The mail arrives as one batch in the order given, even though its time stamps decrease.
  ASSERT_TRUE(harness.Mail(
      {MOOS::AppHarness::Num("A", 1, 99, "pOne"), MOOS::AppHarness::Str("B", "b", 98, "pTwo")}));
  EXPECT_EQ(app.seen, std::vector<std::string>({"A@pOne", "B@pTwo"}));  // as given
  harness.Step();
  harness.Step();
  auto counts = harness.PostingsOf("COUNT");
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[1].GetDouble(), 2);
  // TakePostings returns the two counts and empties the record. A second call therefore finds
  // nothing, and the next step adds just its own posting.
  EXPECT_EQ(harness.TakePostings().size(), 2u);
  EXPECT_TRUE(harness.TakePostings().empty());
  harness.Step();
  EXPECT_EQ(harness.TakePostings().size(), 1u);
  harness.ClearPostings();
  EXPECT_TRUE(harness.Postings().empty());
  EXPECT_TRUE(app.IsConnected()) << "the harness plays a bus that is up";
  harness.SetConnected(false);
  EXPECT_FALSE(app.IsConnected());
}

TEST(AppFrame, HarnessTakesTheAppTickOfTheProgramsBlock) {
  RecordingApp plain;
  MOOS::AppHarness plain_harness(plain, "pRecorder");
  EXPECT_EQ(plain.GetAppFreq(), 5.0);  // the default without a block
  RecordingApp ticked;
  MOOS::AppHarness ticked_harness(ticked, "pRecorder",
                                  "ProcessConfig = pRecorder\n{\n  AppTick = 4\n}\n");
  // AppTick in the program's block takes effect as soon as the harness is built, before any
  // StartUp.
  EXPECT_EQ(ticked.GetAppFreq(), 4.0);
}

TEST(AppFrame, NotifyAndRegisterAreSafeFromOtherThreads) {
  RecordingApp app;
  MOOS::AppHarness harness(app, "pThreads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Four threads each post and register 500 times at once. All 2000 postings must be recorded,
    // and each thread's values must keep their order even when the threads interleave.
    threads.emplace_back([&app, t] {
      for (int i = 0; i < 500; ++i) {
        app.Notify("T" + std::to_string(t), i);
        app.Register("R" + std::to_string(t), 0);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(harness.Postings().size(), 2000u);
  for (int t = 0; t < 4; ++t) {
    auto mine = harness.PostingsOf("T" + std::to_string(t));
    ASSERT_EQ(mine.size(), 500u);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(mine[i].GetDouble(), i);  // each thread in order
  }
}

}  // namespace
