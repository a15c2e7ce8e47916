// Commands handed again: the bus server gives a subscriber the current value of each variable,
// so the clerk meets a start posted before it ran, and after a renewed connection the postings
// it has already carried out. Each command posting is carried out once; states are taken again.
#include "SortieFixture.h"

namespace {

using namespace sortietest;

class Replays : public SortieFixture {
 protected:
  static CMOOSMsg PostedAt(CMOOSMsg msg, double time) {
    msg.SetTime(time);
    return msg;
  }
};

// A start the server hands over that was posted before the clerk started, or that carries a
// time ahead of the clock (posted before the clock was set back, so after a restarted clerk's
// start), is old: it is not carried out, with one line, and not again when handed again. A start
// posted since then is taken as today's.
TEST_F(Replays, AStartFromBeforeTheStartOrAheadOfTheClockIsNotCarriedOut) {
  const struct {
    const char* what;
    double postedFromNow;  // seconds from the clock at the posting's first tick
    const char* line;
  } cases[] = {
      {"posted before the start", -3.5,
       "Ignored uMission_action_cmd from pTester: posted 3.5 s ago, before this program "
       "started.\n"},
      {"stamped ahead of the clock", 30,
       "Ignored uMission_action_cmd from pTester: posted 30.0 s ahead of the clock, before the "
       "clock was set back.\n"},
  };
  writeStore(Store({TwoWaypoints()}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startIdle();  // two ticks after the start
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const CMOOSMsg oldStart = PostedAt(StartTask("p1"), MOOSTime() + c.postedFromNow);
    EXPECT_EQ(tick({oldStart}), std::vector<std::string>{});
    EXPECT_EQ(tick({oldStart}), std::vector<std::string>{});  // handed again: no second line
    EXPECT_EQ(tick(), std::vector<std::string>{}) << "no point is sent to the helm";
    EXPECT_EQ(feedback["state"].asInt(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Sortie Clerk Status is Run"),
              std::string::npos);
    tick({StartTask("p1")});
    tick();
    EXPECT_EQ(tick(), Joined({Wp1Postings(), {"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}}));
  }
}

TEST_F(Replays, AfterARenewedConnectionTheLastStartAndReportAreNotCarriedOutAgain) {
  writeStore(Store({TwoWaypoints()}));
  startIdle();
  const CMOOSMsg start = StartTask("p1");
  tick({start});
  tick();
  ASSERT_EQ(tick(), Joined({Wp1Postings(), {"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}}));
  const CMOOSMsg pointDone = Text("CurrentPointComplete", "true");
  ASSERT_EQ(tick({pointDone}), std::vector<std::string>{"HELM_MAP_CLEAR=0"});

  // The connection is renewed: the server hands the same postings again. The task goes on with
  // the point after the one reached, once: neither from its first point nor a point further.
  ASSERT_TRUE(harness->Connect());
  takePostings();
  EXPECT_EQ(tick({start, pointDone}),
            Joined({Wp2Postings(), {"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tick(), std::vector<std::string>{}) << "tick " << i;
  EXPECT_EQ(feedback["state"].asInt(), 3);
  EXPECT_EQ(feedback["destName"].asString(), "wp2");

  // A new start runs it again from its first point.
  tick({StartTask("p1")});
  tick();
  EXPECT_EQ(tick(), Joined({Wp1Postings(), {"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}}));
}

// The manual-enable flag and the fault records are states: the server hands their current value
// over again with every renewed connection. A posting already taken leaves a running task going;
// a new posting acts, also with the value of the last one.
TEST_F(Replays, AManualFlagOrFaultRecordHandedAgainLeavesTheRunningTaskGoing) {
  const struct {
    const char* what;
    CMOOSMsg (*posting)();  // a new posting, stamped now
  } cases[] = {
      {"manual off", [] { return Number("uManual_enable_cmd", 0); }},
      {"fault record", [] { return Text("uAWD_errorMsg2_fb", "{\n\t\"FaultLevel\" : 2\n}\n"); }},
  };
  writeStore(Store({TwoWaypoints()}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startIdle();
    const CMOOSMsg taken = c.posting();
    tick({taken});  // taken while idle: it changes nothing there
    tick();
    tick();
    tick({StartTask("p1")});
    tick();
    ASSERT_EQ(tick(), Joined({Wp1Postings(), {"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}}));

    ASSERT_TRUE(harness->Connect());
    takePostings();
    EXPECT_EQ(tick({taken}), Joined({Wp1Postings(), {"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}}))
        << "handed again with the connection: the task goes on";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tick({taken}), std::vector<std::string>{});
    EXPECT_EQ(feedback["state"].asInt(), 3);
    EXPECT_EQ(feedback["destName"].asString(), "wp1");

    std::vector<std::string> posted = tick({c.posting()});
    for (int i = 0; i < 4; ++i) {
      const std::vector<std::string> now = tick();
      posted.insert(posted.end(), now.begin(), now.end());
    }
    EXPECT_EQ(posted, ResetPostings()) << "a new posting drops the task";
    EXPECT_EQ(feedback["state"].asInt(), 1);
  }
}

// The flag's value at the start holds; handed again, it changes nothing.
TEST_F(Replays, TheManualFlagHandedAtTheStartHolds) {
  startIdle();
  const CMOOSMsg manualOn = PostedAt(Number("uManual_enable_cmd", 1), kStartTime - 3);
  tick({manualOn});
  EXPECT_EQ(feedback["state"].asInt(), 2) << "a flag posted before the start holds";
  tick({Number("uManual_enable_cmd", 0)});
  tick({manualOn});
  EXPECT_EQ(feedback["state"].asInt(), 1) << "handed again, the flag taken changes nothing";
  tick({Number("uManual_enable_cmd", 1)});
  EXPECT_EQ(feedback["state"].asInt(), 2);
}

}  // namespace
