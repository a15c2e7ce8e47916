/*
 * Checks the text of the status report: the body from buildReport first, then config warnings, run
 * warnings and events, with the text stream emptied and its number format reset before each build.
 * Printing to the terminal follows the block, while posting always happens. The last tests cover
 * how warnings and events are stored, counted, retracted and bounded against floods.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <string>
#include <vector>

#include "AppCastTestApp.h"
#include "moos/AppHarness.h"

namespace {

// Substring test used to keep the report checks short.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The run warning reported twice shows as "[2]". The event 1.5 s after the start shows "[1.50]",
// so event times are relative to the start time, with two decimals. Text written to m_msgs in
// Iterate after PostReport must be dropped before the next build.
TEST(ReportText, HeaderBodyWarningsAndEvents) {
  MOOS::FakeClock clock(1000);
  AppCastTestApp app;
  MOOS::AppHarness harness(app, "pTest");
  harness.StartUp();
  app.reportConfigWarning("NO TASK FILE PATH");
  app.reportRunWarning("Unhandled Mail: TIME");
  app.reportRunWarning("Unhandled Mail: TIME");
  clock.Advance(1.5);
  app.reportEvent("Noted to be present: [pHullLink]");
  harness.Step();
  harness.Step();

  // The second Step came with no time passed and built nothing, so the first posting is also the
  // last report.
  const std::string report = harness.PostingsOf("APPCAST").at(0).GetString();
  EXPECT_EQ(report, app.getLastReport());
  EXPECT_TRUE(contains(report, "pTest")) << report;
  EXPECT_TRUE(contains(report, "iteration 1")) << report;
  EXPECT_TRUE(contains(report, "body 1\n")) << report;
  EXPECT_FALSE(contains(report, "left over from the step")) << report;
  EXPECT_TRUE(contains(report, "NO TASK FILE PATH")) << report;
  EXPECT_TRUE(contains(report, "[2]: Unhandled Mail: TIME")) << report;
  EXPECT_TRUE(contains(report, "[1.50]: Noted to be present: [pHullLink]")) << report;
  // The body comes before the warnings.
  EXPECT_LT(report.find("body 1"), report.find("NO TASK FILE PATH"));

  clock.Advance(0.4);
  harness.Step();
  const std::string second = harness.PostingsOf("APPCAST").back().GetString();
  EXPECT_TRUE(contains(second, "body 2\n")) << second;
  EXPECT_FALSE(contains(second, "body 1")) << second;  // the text stream is cleared
}

// A report that switches the stream's number format must not change the next report's.
class FormatSwitchingApp : public AppCastTestApp {
 public:
  // Only the first build switches the stream to fixed notation, one decimal and '*' fill; every
  // build writes 2.5 in a field 5 wide.
  bool buildReport() override {
    if (++built_ == 1) m_msgs << std::fixed << std::setprecision(1) << std::setfill('*');
    m_msgs << std::setw(5) << 2.5 << "\n";
    return true;
  }
};

// The first report shows "**2.5". If the format carried over, the second would show it again, but
// the reset gives the default format with space fill: "  2.5".
TEST(ReportText, EachReportStartsWithTheDefaultNumberFormat) {
  MOOS::FakeClock clock(1000);
  FormatSwitchingApp app;
  MOOS::AppHarness harness(app, "pTest");
  harness.StartUp();
  harness.Step();
  EXPECT_TRUE(contains(app.getLastReport(), "**2.5\n")) << app.getLastReport();
  clock.Advance(0.4);
  harness.Step();
  EXPECT_TRUE(contains(app.getLastReport(), "\n  2.5\n")) << app.getLastReport();
}

// With no mission text, printing is off. Setting term_reporting true puts the body on standard
// output, and one APPCAST is posted in both cases.
TEST(ReportText, PrintedOnlyWhenTheBlockAsks) {
  for (const bool printing : {false, true}) {
    SCOPED_TRACE(printing);
    MOOS::FakeClock clock(1000);
    AppCastTestApp app;
    MOOS::AppHarness harness(
        app, "pTest", printing ? "ProcessConfig = pTest\n{\n  term_reporting = true\n}\n" : "");
    harness.StartUp();
    testing::internal::CaptureStdout();
    harness.Step();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(contains(printed, "body 1"), printing) << printed;
    EXPECT_EQ(harness.PostingsOf("APPCAST").size(), 1u);  // posted either way
  }
}

// Config warnings are a plain list in the order reported, with repeats kept; an unhandled line is
// stored whole behind its prefix.
TEST(Warnings, ConfigWarningsKeepOrderAndUnhandledLinesWhole) {
  AppCastTestApp app;
  app.reportConfigWarning("first");
  app.reportUnhandledConfigWarning("AppTick = 4");
  app.reportConfigWarning("first");
  EXPECT_EQ(app.getConfigWarnings(),
            (std::vector<std::string>{"first", "Unhandled config line: AppTick = 4", "first"}));
}

// Run warnings are keyed by their exact text. A repeat raises its count. A retraction must match
// the text exactly and removes the entry with its count. Retracting an unknown text does nothing,
// and a text reported again after retraction starts from 1.
TEST(Warnings, RunWarningsCountRepeatsAndRetractExactText) {
  AppCastTestApp app;
  app.reportRunWarning("Process [pA] is missing.");
  app.reportRunWarning("Process [pB] is missing.");
  app.reportRunWarning("Process [pA] is missing.");
  auto warnings = app.getRunWarnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].text, "Process [pA] is missing.");
  EXPECT_EQ(warnings[0].count, 2u);
  EXPECT_EQ(warnings[1].count, 1u);

  app.retractRunWarning("Process [pA] is missing");  // not the exact text
  EXPECT_EQ(app.getRunWarnings().size(), 2u);
  app.retractRunWarning("Process [pA] is missing.");
  warnings = app.getRunWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text, "Process [pB] is missing.");
  app.retractRunWarning("never reported");
  EXPECT_EQ(app.getRunWarnings().size(), 1u);

  app.reportRunWarning("Process [pA] is missing.");  // counts afresh after a retraction
  EXPECT_EQ(app.getRunWarnings().back().count, 1u);
}

// Each store holds at most its maximum. Once a store is full, new distinct texts are counted in
// getDroppedWarnings instead of stored. With flood = kMaxRunWarnings + 50 texts into each store,
// the drops are 2 * flood less both maxima. Over-long texts are cut to at most kMaxTextLength + 3
// characters, and the cut text is what repeats and retractions match. Retracting VAR_0 makes room
// for the long warning, and retracting that leaves one slot empty.
TEST(Stores, BoundedAgainstFloods) {
  AppCastTestApp app;
  const size_t flood = AppCastingMOOSApp::kMaxRunWarnings + 50;
  for (size_t i = 0; i < flood; ++i) {
    app.reportRunWarning("Unhandled Mail: VAR_" + std::to_string(i));
    app.reportConfigWarning("bad item " + std::to_string(i));
  }
  EXPECT_EQ(app.getRunWarnings().size(), AppCastingMOOSApp::kMaxRunWarnings);
  EXPECT_EQ(app.getConfigWarnings().size(), AppCastingMOOSApp::kMaxConfigWarnings);
  EXPECT_EQ(app.getDroppedWarnings(),
            2 * flood - AppCastingMOOSApp::kMaxRunWarnings - AppCastingMOOSApp::kMaxConfigWarnings);
  // A warning already kept still counts its repeats when the store is full.
  app.reportRunWarning("Unhandled Mail: VAR_0");
  EXPECT_EQ(app.getRunWarnings().front().count, 2u);

  const std::string huge(100000, 'x');
  app.reportEvent(huge);
  EXPECT_LE(app.getEvents().back().text.size(), AppCastingMOOSApp::kMaxTextLength + 3);
  app.retractRunWarning("Unhandled Mail: VAR_0");
  app.reportRunWarning(huge);
  app.reportRunWarning(huge);
  EXPECT_EQ(app.getRunWarnings().back().count, 2u);  // cut texts still match their repeats
  app.retractRunWarning(huge);
  EXPECT_EQ(app.getRunWarnings().size(), AppCastingMOOSApp::kMaxRunWarnings - 1);
}

// By default the last 8 events are kept, and max_appcast_events = 3 keeps 3, with the oldest
// dropped first. After 20 one-second steps the newest event is at 20 s from the start, and the
// oldest kept is event 21 - kept, so event 13 for 8.
TEST(Events, TimeStampedAndLastOnesKept) {
  for (const auto& [block, kept] :
       std::vector<std::pair<std::string, size_t>>{{"", 8}, {"max_appcast_events = 3\n", 3}}) {
    SCOPED_TRACE(kept);
    MOOS::FakeClock clock(1000);
    AppCastTestApp app;
    MOOS::AppHarness harness(app, "pTest", "ProcessConfig = pTest\n{\n" + block + "}\n");
    harness.StartUp();
    for (int i = 1; i <= 20; ++i) {
      clock.Advance(1);
      app.reportEvent("event " + std::to_string(i));
    }
    const auto events = app.getEvents();
    ASSERT_EQ(events.size(), kept);
    EXPECT_EQ(events.back().text, "event 20");
    EXPECT_DOUBLE_EQ(events.back().time, 20);
    EXPECT_EQ(events.front().text, "event " + std::to_string(21 - kept));
  }
}

}  // namespace
