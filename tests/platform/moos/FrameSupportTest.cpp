// Small pieces of the application frame: tick deadlines, the status record, the fake clock.
#include <gtest/gtest.h>

#include <time.h>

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

double ClockSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

TEST(StatusRecord, CpuMeterSeesWorkOfThisProcess) {
  // Busy until this process has used 200 ms of CPU, however loaded the machine is. The meter's
  // span lies between the outer and the inner readings, which bound what it may show.
  const double outerCpu = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double outerWall = ClockSeconds(CLOCK_MONOTONIC);
  MOOS::CpuMeter meter(0.1);
  EXPECT_EQ(meter.Percent({MOOS::ProcessCpuSeconds(), ClockSeconds(CLOCK_MONOTONIC)}), 0.0);
  const double innerCpu = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double innerWall = ClockSeconds(CLOCK_MONOTONIC);
  volatile double sink = 0;
  while (ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - innerCpu < 0.2) sink = sink + 1;
  const double innerCpuUsed = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - innerCpu;
  const double innerWallUsed = ClockSeconds(CLOCK_MONOTONIC) - innerWall;
  const double busy = meter.Percent({MOOS::ProcessCpuSeconds(), ClockSeconds(CLOCK_MONOTONIC)});
  const double outerCpuUsed = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - outerCpu;
  const double outerWallUsed = ClockSeconds(CLOCK_MONOTONIC) - outerWall;
  constexpr double kRounding = 1e-6;
  EXPECT_GE(busy, 100.0 * innerCpuUsed / outerWallUsed * (1 - kRounding));
  EXPECT_LE(busy, 100.0 * outerCpuUsed / innerWallUsed * (1 + kRounding));
}

TEST(StatusRecord, AProgramsFirstRecordsShowNoStartUpBurst) {
  // The readings of a client posting its records on a fake clock (the status period is 2 s):
  // 90 ms of start-up work in the 4 ms before the first record, then a light load.
  struct Reading {
    double cpu, wall;
    std::string load;  // the record's cpuload member
  } readings[] = {
      {0.090, 100.004, "0.00"},  // the first record: no full interval yet
      {0.100, 102.004, "0.50"},  // 10 ms over the 2 s since
      {0.112, 104.004, "0.60"},
      {0.113, 105.004, "0.00"},  // a short span (not made by the client) gives no figure ...
      {0.123, 106.004, "0.55"},  // ... and goes on until it is whole
      {0.323, 116.004, "2.00"},  // a longer span, after a reconnection: its average
  };
  MOOS::CpuMeter meter(2.0);
  for (const Reading& reading : readings) {
    MOOS::StatusFigures figures;
    figures.name = "pHullLink";
    figures.cpuload = meter.Percent({reading.cpu, reading.wall});
    figures.uptime = reading.wall - 100.004;
    const std::string text = MOOS::StatusText(figures);
    EXPECT_NE(text.find(",cpuload=" + reading.load + ","), std::string::npos)
        << "at " << reading.wall << ": " << text;
  }
}

TEST(StatusRecord, ASpanOfOneIntervalHasItsFigureDespiteRounding) {
  // Readings far from zero: their difference, one interval on the clock, rounds below it.
  const double start = 123456.789;
  MOOS::CpuMeter meter(2.0);
  meter.Percent({1.0, start});
  EXPECT_GT(meter.Percent({1.02, start + 2.0 - 1e-9}), 0.99);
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
