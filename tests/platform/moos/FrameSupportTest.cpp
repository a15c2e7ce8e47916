// Small pieces of the application frame: tick deadlines, the status record, the fake clock.
#include <gtest/gtest.h>

#include <chrono>

#include "moos/MOOSTime.h"
#include "moos/StatusRecord.h"
#include "moos/TickSchedule.h"

namespace {

TEST(TickSchedule, AbsoluteDeadlinesWithoutCatchUpBursts) {
  struct Row {
    double previous, now, period, expected;
  } rows[] = {
      {1.0, 1.01, 0.25, 1.25},  // on time: one period on
      {1.0, 1.25, 0.25, 1.5},   // exactly at the next deadline: that one is missed
      {1.0, 3.1, 0.25, 3.25},   // a 2 s block: the missed ticks are skipped, the phase kept
      {1.0, 1.0, 0.25, 1.25},
      {10.0, 9.0, 1.0, 11.0},  // early (a step shorter than a period) changes nothing
  };
  for (const Row& row : rows)
    EXPECT_DOUBLE_EQ(MOOS::NextTickDeadline(row.previous, row.now, row.period), row.expected)
        << row.previous << " " << row.now;
  // Deadlines do not drift with the time a step takes.
  double deadline = 0;
  for (int i = 0; i < 1000; ++i) deadline = MOOS::NextTickDeadline(deadline, deadline + 0.05, 0.1);
  EXPECT_NEAR(deadline, 100.0, 1e-6);
}

TEST(StatusRecord, VariableAndText) {
  EXPECT_EQ(MOOS::StatusVariable("pHullLink"), "PHULLLINK_STATUS");
  EXPECT_EQ(MOOS::StatusVariable("uPokeDB_12"), "UPOKEDB_12_STATUS");
  MOOS::StatusFigures figures;
  figures.name = "pDriveLoop";
  figures.cpuload = 12.345;
  figures.uptime = 61.25;
  figures.publishes = 7;
  figures.subscriptions = 3;
  EXPECT_EQ(MOOS::StatusText(figures),
            "MOOSName=pDriveLoop,cpuload=12.35,uptime=61.2,publishes=7,subscriptions=3");
}

TEST(StatusRecord, CpuMeterSeesWorkOfThisProcess) {
  MOOS::CpuMeter meter;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  volatile double sink = 0;
  while (std::chrono::steady_clock::now() < until) sink = sink + 1;
  double busy = meter.Percent();
  EXPECT_GT(busy, 10.0);  // a busy loop on one core is near 100 %
  EXPECT_LE(busy, 100.0 * 64);
}

TEST(FakeClock, TimeAndPauseObeyItWhileItExists) {
  {
    MOOS::FakeClock clock(5000);
    EXPECT_EQ(MOOSTime(), 5000);
    EXPECT_EQ(MOOS::Time(), 5000);
    MOOS::Pause(1500);  // advances instead of sleeping
    EXPECT_EQ(MOOSTime(), 5001.5);
    clock.Advance(0.5);
    EXPECT_EQ(clock.Now(), 5002);
    clock.Set(10);
    EXPECT_EQ(MOOSTime(), 10);
  }
  EXPECT_GT(MOOSTime(), 1.6e9);  // the real clock again
}

TEST(Trace, FailReturnsFalse) {
  EXPECT_FALSE(MOOSFail("expected line from a test: %d", 42));
}

}  // namespace
