// Cost of motion control's work per tick: one controller step with all three loops running,
// and one application step after a full batch of mail (the seven inputs, the override and the
// two unhandled variables), on the fake clock at the bench's 10 Hz.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "DriveLooper.h"
#include "moos/AppHarness.h"
#include "pidControl.h"

namespace {

const std::string kParamFile = std::string(SUITE_MISSIONS_DIR) + "/drive_pid.json";
constexpr double kTick = 0.1;
// Postings recorded by the harness are dropped this often, outside the timing.
constexpr int kClearEvery = 4096;

void ControllerStep(benchmark::State& state) {
  pidControl controller;
  if (controller.setParam(kParamFile) != 0) {
    state.SkipWithError(("cannot load " + kParamFile).c_str());
    return;
  }
  double now = 1000;
  controller.updateTime(now);
  controller.overrived("false");
  int phase = 0;
  for (auto _ : state) {
    now += kTick;
    phase = (phase + 1) % 100;
    controller.setCurHeading(350 + phase * 0.2, now);
    controller.setCurSpeed(1.2, now);
    controller.setCurDepth(4 + phase * 0.01, now);
    controller.setCurPitch(-2, now);
    controller.setDesHeading(10, now);
    controller.setDesSpeed(1.5, now);
    controller.setDesDepth(5, now);
    controller.updateTime(now);
    benchmark::DoNotOptimize(controller.step());
    controller.clearPostings();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ControllerStep);

void ApplicationStepWithFullMail(benchmark::State& state) {
  MOOS::FakeClock clock(1000);
  DriveLooper app;
  MOOS::AppHarness harness(app, "pDriveLoop",
                           "ProcessConfig = pDriveLoop\n{\n  AppTick = 10\n  delta_freqency = 20\n"
                           "  config_file = " +
                               kParamFile + "\n}\n");
  if (!harness.StartUp()) {
    state.SkipWithError(("cannot start with " + kParamFile).c_str());
    return;
  }
  int phase = 0;
  for (auto _ : state) {
    clock.Advance(kTick);
    phase = (phase + 1) % 100;
    using MOOS::AppHarness;
    harness.Mail({AppHarness::Str("MOOS_MANUAL_OVERRIDE", "false"),
                  AppHarness::Num("NAV_HEADING", 350 + phase * 0.2),
                  AppHarness::Num("NAV_SPEED", 1.2), AppHarness::Num("NAV_DEPTH", 4 + phase * 0.01),
                  AppHarness::Num("NAV_PITCH", -2), AppHarness::Num("DESIRED_HEADING", 10),
                  AppHarness::Num("DESIRED_SPEED", 1.5), AppHarness::Num("DESIRED_DEPTH", 5),
                  AppHarness::Num("PID_VERBOSE", 0), AppHarness::Num("SPEED_FACTOR", 1)});
    harness.Step();
    if (state.iterations() % kClearEvery == 0) {
      state.PauseTiming();
      harness.ClearPostings();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ApplicationStepWithFullMail);

}  // namespace

BENCHMARK_MAIN();
