/*
 * Checks when an AppCastingMOOSApp builds and posts its status report. A fake clock is advanced by
 * a fixed tick before each harness Step, and the steps where built_ rose are compared with the
 * expected list. Further tests cover the first step, a clock set back, APPCAST_REQ requests taken
 * out of the mail batch, the registered names, config values that fall back to defaults, and the
 * bookkeeping of iterations and times.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppCastTestApp.h"
#include "moos/AppHarness.h"

namespace {

// Wraps the lines in a ProcessConfig block for pTest; an empty argument gives a block that sets
// nothing, so defaults apply.
std::string missionWith(const std::string& block_lines) {
  return "ProcessConfig = pTest\n{\n" + block_lines + "}\n";
}

struct CadenceCase {
  std::string name;
  std::string block;
  double tick;  // seconds between steps
  int steps;
  std::vector<int> report_steps;  // steps (from 1) whose PostReport builds a report
};

// The default interval is 0.4 s. At 0.2 s ticks, reports come on every other step. With 0.199 s
// ticks, step 3 is only 0.398 s after step 1 and still reports, so the cadence allows a small
// shortfall. At 0.25 s ticks, step 3 is 0.5 s after step 1 and reports, while step 2 at 0.25 s
// does not. At 1 s ticks, every step is past the interval. With term_reporting false, only step 1
// reports. The key name matches without regard to case, and Quiet is an accepted value.
TEST(ReportCadence, Table) {
  const std::vector<CadenceCase> cases = {
      {"default 0.4 s at 5 Hz", "", 0.2, 7, {1, 3, 5, 7}},
      {"default 0.4 s at 5 Hz, steps a little short", "", 0.199, 7, {1, 3, 5, 7}},
      {"default 0.4 s at 5 Hz, steps a little long", "", 0.201, 7, {1, 3, 5, 7}},
      {"default 0.4 s at 4 Hz", "", 0.25, 6, {1, 3, 5}},
      {"default at 1 Hz", "", 1.0, 3, {1, 2, 3}},
      {"terminal reports off", "term_reporting = false\n", 0.2, 6, {1}},
      {"printing on keeps the cadence", "TERM_REPORTING = true\n", 0.2, 3, {1, 3}},
      {"quiet", "term_reporting = Quiet\n", 0.2, 3, {1, 3}},
      {"interval 1 s", "term_report_interval = 1\n", 0.25, 9, {1, 5, 9}},
      {"interval 0: every step", "term_report_interval = 0\n", 0.2, 3, {1, 2, 3}},
  };
  for (const CadenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own clock, app and harness, so no report time carries over between rows.
    MOOS::FakeClock clock(1000);
    AppCastTestApp app;
    MOOS::AppHarness harness(app, "pTest", missionWith(c.block));
    ASSERT_TRUE(harness.StartUp());
    std::vector<int> reported;
    for (int step = 1; step <= c.steps; ++step) {
      clock.Advance(c.tick);
      const int before = app.built_;
      harness.Step();
      // A rise in built_ marks a step whose PostReport built a report.
      if (app.built_ != before) reported.push_back(step);
    }
    EXPECT_EQ(reported, c.report_steps);
    // Each report built is also posted once as APPCAST.
    EXPECT_EQ(harness.PostingsOf("APPCAST").size(), c.report_steps.size());
  }
}

// The first Step reports although the clock never moved after StartUp; the second Step, still with
// no time passed, does not.
TEST(ReportCadence, FirstStepReportsEvenWithoutTimePassing) {
  MOOS::FakeClock clock(1000);
  AppCastTestApp app;
  MOOS::AppHarness harness(app, "pTest", missionWith("term_reporting = false\n"));
  harness.StartUp();
  harness.Step();
  EXPECT_EQ(app.built_, 1);
  harness.Step();
  EXPECT_EQ(app.built_, 1);
}

// After the first report near 1000 s, the clock jumps back to 500 and the next step still reports.
// Then, 0.2 s later, nothing is built, so the interval counts from the report at 500.
TEST(ReportCadence, ClockSetBackDoesNotStallReports) {
  MOOS::FakeClock clock(1000);
  AppCastTestApp app;
  MOOS::AppHarness harness(app, "pTest");
  harness.StartUp();
  harness.Step();
  clock.Set(500);  // far in the past: waiting for 1000.4 would silence the reports for minutes
  harness.Step();
  EXPECT_EQ(app.built_, 2);
  clock.Advance(0.2);
  harness.Step();
  EXPECT_EQ(app.built_, 2);
}

struct RequestCase {
  std::string name;
  CMOOSMsg request;
  bool reports;
};

// After the first report, each row mails one request among three other messages 0.2 s later, which
// is too soon for the cadence alone. A report on the next step therefore comes from the request. A
// general APPCAST_REQ is answered unless its app= names another program, and "PTEST" matching
// pTest shows names compare without case. A request on the app's own variable is answered whatever
// its text or type.
TEST(ReportRequests, TakenOutOfTheBatchAndAnswered) {
  const std::vector<RequestCase> cases = {
      {"general request", MOOS::AppHarness::Str("APPCAST_REQ", "node=uuv,app=all"), true},
      {"general, no text", MOOS::AppHarness::Str("APPCAST_REQ", ""), true},
      {"general, this app", MOOS::AppHarness::Str("APPCAST_REQ", "app=PTEST"), true},
      {"general, other app", MOOS::AppHarness::Str("APPCAST_REQ", "app=pOther"), false},
      {"own request", MOOS::AppHarness::Str("APPCAST_REQ_PTEST", "app=pOther"), true},
      {"own request, number", MOOS::AppHarness::Num("APPCAST_REQ_PTEST", 1), true},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    MOOS::FakeClock clock(1000);
    AppCastTestApp app;
    MOOS::AppHarness harness(app, "pTest", missionWith("term_reporting = false\n"));
    harness.StartUp();
    harness.Step();  // the first report
    ASSERT_EQ(app.built_, 1);

    clock.Advance(0.2);
    harness.Mail({MOOS::AppHarness::Str("TIME", "x"), c.request,
                  MOOS::AppHarness::Str("APPCAST_REQ_POTHER", "x"), MOOS::AppHarness::Num("N", 1)});
    // The request on this app's variable is removed from the batch the derived OnNewMail sees, the
    // others keep their order, and a request aimed at pOther passes through untouched.
    ASSERT_EQ(app.mail_seen_.size(), 3u);  // only the requests to this app's name are taken
    EXPECT_EQ(app.mail_seen_.front().GetKey(), "TIME");
    EXPECT_EQ(std::next(app.mail_seen_.begin())->GetKey(), "APPCAST_REQ_POTHER");
    EXPECT_EQ(app.mail_seen_.back().GetKey(), "N");
    harness.Step();
    EXPECT_EQ(app.built_, c.reports ? 2 : 1);
    clock.Advance(0.2);
    harness.Step();  // a request is answered once
    EXPECT_EQ(app.built_, c.reports ? 2 : 1);
  }
}

// The app's name is upper-cased into its own request variable, and registration needs no StartUp.
TEST(ReportRequests, RegistersBothRequestVariables) {
  AppCastTestApp app;
  MOOS::AppHarness harness(app, "pDriveLoop");
  app.RegisterVariables();
  EXPECT_EQ(harness.Registrations(),
            (std::vector<std::string>{"APPCAST_REQ", "APPCAST_REQ_PDRIVELOOP"}));
}

// Each of the three bad values adds one warning and leaves its setting at the default: reports on,
// not printed, interval 0.4 s. The loop shows that an interval that does not parse, one far too
// large, and nan are each refused with exactly one warning.
TEST(ReportConfig, BadValuesWarnAndKeepDefaults) {
  MOOS::FakeClock clock(1000);
  AppCastTestApp app;
  MOOS::AppHarness harness(app, "pTest",
                           missionWith("term_reporting = sometimes\n"
                                       "term_report_interval = -1\n"
                                       "max_appcast_events = 0\n"));
  harness.StartUp();
  EXPECT_EQ(app.getConfigWarnings().size(), 3u);
  EXPECT_TRUE(app.termReportsOn());
  EXPECT_FALSE(app.termPrinting());
  EXPECT_DOUBLE_EQ(app.termReportInterval(), 0.4);
  for (const char* bad : {"abc", "1e9", "nan"}) {
    AppCastTestApp other;
    MOOS::AppHarness h(other, "pTest",
                       missionWith(std::string("term_report_interval=") + bad + "\n"));
    h.StartUp();
    EXPECT_EQ(other.getConfigWarnings().size(), 1u) << bad;
    EXPECT_DOUBLE_EQ(other.termReportInterval(), 0.4) << bad;
  }
}

// getStartTime is the clock at StartUp. Handing over mail alone moves currTime to the clock's
// time, and each Step adds one iteration.
TEST(StepBookkeeping, IterationAndTimes) {
  MOOS::FakeClock clock(1000);
  AppCastTestApp app;
  MOOS::AppHarness harness(app, "pTest");
  EXPECT_EQ(app.getIteration(), 0u);
  harness.StartUp();
  EXPECT_DOUBLE_EQ(app.getStartTime(), 1000);
  clock.Advance(0.5);
  harness.Mail({});
  EXPECT_DOUBLE_EQ(app.currTime(), 1000.5);
  clock.Advance(0.25);
  harness.Step();
  EXPECT_EQ(app.getIteration(), 1u);
  EXPECT_DOUBLE_EQ(app.currTime(), 1000.75);
  harness.Step();
  EXPECT_EQ(app.getIteration(), 2u);
  EXPECT_DOUBLE_EQ(app.GetMOOSTimeWarp(), 1.0);
}

}  // namespace
