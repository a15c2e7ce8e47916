// The PID controller on its own: gating by the override, staleness, the heading wrap, the dead
// zone, the depth cascade and its postings and report. Times are passed in directly.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DriveTestSupport.h"
#include "pidControl.h"

namespace {

using drivetest::ParamFile;
using drivetest::setBlock;
using drivetest::unitGainParams;

constexpr double kStart = 1000.0;

class ControllerTest : public ::testing::Test {
 protected:
  void load(const Json::Value& params) {
    file.write(params);
    ASSERT_EQ(controller.setParam(file.path()), 0) << controller.lastLoadError();
  }

  // All seven inputs at `time`.
  void feed(double time, const drivetest::Inputs& in = {}) {
    controller.setCurHeading(in.nav_heading, time);
    controller.setCurSpeed(in.nav_speed, time);
    controller.setCurDepth(in.nav_depth, time);
    controller.setCurPitch(in.nav_pitch, time);
    controller.setDesHeading(in.desired_heading, time);
    controller.setDesSpeed(in.desired_speed, time);
    controller.setDesDepth(in.desired_depth, time);
  }

  void release(double time) {
    controller.updateTime(time);
    controller.overrived("false");
  }

  int stepAt(double time) {
    controller.updateTime(time);
    return controller.step();
  }

  // Postings of one variable, texts only, and empties the queue.
  std::vector<std::string> take(const std::string& variable) {
    std::vector<std::string> texts;
    for (const VarDataPair& pair : controller.getPostings())
      if (pair.get_var() == variable) texts.push_back(pair.get_sdata());
    controller.clearPostings();
    return texts;
  }

  ParamFile file;
  pidControl controller;
};

TEST_F(ControllerTest, OffUntilReleasedWhateverArrives) {
  load(unitGainParams());
  EXPECT_FALSE(controller.hasControl());
  for (int i = 1; i <= 3; ++i) {
    feed(kStart + i, {0, 0, 0, 0, 90, 1.5, 5});
    EXPECT_EQ(stepAt(kStart + i), 1);
    EXPECT_EQ(controller.getReport()["Waring"].asInt(), 1);
    EXPECT_EQ(controller.getDesiredThrust(), 0);
  }
  EXPECT_TRUE(controller.getPostings().empty());

  release(kStart + 4);
  feed(kStart + 4, {0, 0, 0, 0, 90, 1.5, 5});
  EXPECT_EQ(stepAt(kStart + 4.1), 0);
  EXPECT_EQ(controller.getReport()["Waring"].asInt(), 0);
  EXPECT_DOUBLE_EQ(controller.getDesiredThrust(), 1.5);
  EXPECT_DOUBLE_EQ(controller.getDesiredRudder(), 90);
}

TEST_F(ControllerTest, OverrideTexts) {
  load(unitGainParams());
  struct Case {
    std::string text;
    bool control_before;
    bool control_after;
    std::vector<std::string> has_control;  // HAS_CONTROL postings queued
  };
  const std::vector<Case> cases{
      {"false", false, true, {"true"}}, {"FALSE", false, true, {"true"}},
      {"false", true, true, {"true"}},  // queued again while running
      {"true", true, false, {"false"}}, {"True", true, false, {"false"}},
      {"TRUE", false, false, {}},  // already off: nothing to say
      {"yes", true, true, {}},          {"", false, false, {}},
      {" false", false, false, {}},
  };
  for (const Case& c : cases) {
    controller.setOverride(!c.control_before);
    controller.clearPostings();
    EXPECT_TRUE(controller.overrived(c.text));
    EXPECT_EQ(controller.hasControl(), c.control_after) << '"' << c.text << '"';
    EXPECT_EQ(take("HAS_CONTROL"), c.has_control) << '"' << c.text << '"';
  }
}

TEST_F(ControllerTest, ReleaseForgetsInputTimesOnlyWhenControlWasOff) {
  load(unitGainParams());
  release(kStart);
  feed(kStart, {0, 0, 0, 0, 0, 1, 0});
  EXPECT_EQ(stepAt(kStart + 1.5), 0);
  // A second "false" while running leaves the times: 1.5 s later they are 3 s old.
  release(kStart + 1.6);
  EXPECT_EQ(stepAt(kStart + 3), -1);
}

TEST_F(ControllerTest, StaleInputsAreReportedInOrderAndLatchControlOff) {
  load(unitGainParams());
  release(kStart);
  feed(kStart, {0, 0, 0, 0, 0, 1, 0});
  // Age equal to the limit is not stale.
  EXPECT_EQ(stepAt(kStart + 2.0), 0);
  take("PID_STALE");

  controller.setCurHeading(0, kStart + 0.5);
  controller.setDesDepth(0, kStart + 0.5);
  EXPECT_EQ(stepAt(kStart + 2.125), -1);
  EXPECT_FALSE(controller.hasControl());
  EXPECT_EQ(take("PID_STALE"), (std::vector<std::string>{"Stale DesHdg:2.125", "Stale DesSpd:2.125",
                                                         "Stale NavSpd:2.125", "Stale NavDep:2.125",
                                                         "Stale NavPitch:2.125"}));
  EXPECT_EQ(controller.getDesiredThrust(), 0);
  EXPECT_EQ(controller.speedPid().output, 0);

  // Still stale: -1 again. Fresh: off (1), until the next "false".
  EXPECT_EQ(stepAt(kStart + 2.2), -1);
  feed(kStart + 2.3, {0, 0, 0, 0, 0, 1, 0});
  EXPECT_EQ(stepAt(kStart + 2.3), 1);
  feed(kStart + 2.4, {0, 0, 0, 0, 0, 1, 0});
  EXPECT_EQ(stepAt(kStart + 2.4), 1);
  release(kStart + 2.5);
  feed(kStart + 2.5, {0, 0, 0, 0, 0, 1, 0});
  EXPECT_EQ(stepAt(kStart + 2.6), 0);
}

TEST_F(ControllerTest, StalenessLimitsEnablesAndSwitch) {
  Json::Value params = unitGainParams();
  params["depthCol"] = false;
  load(params);
  controller.setTardyHelm(5);
  controller.setTardyNav(1);
  release(kStart);
  feed(kStart, {0, 0, 0, 0, 0, 1, 0});
  // The depth inputs are never tested while the depth loop is off; navigation at 1 s.
  controller.setCurDepth(0, 1);
  EXPECT_EQ(stepAt(kStart + 1.0), 0);
  EXPECT_EQ(stepAt(kStart + 1.5), -1);
  EXPECT_EQ(take("PID_STALE"), (std::vector<std::string>{"Stale NavHdg:1.5", "Stale NavSpd:1.5"}));

  // With checking off nothing is ever stale.
  controller.setCheakStalensee("True");
  EXPECT_FALSE(controller.staleCheckOn());
  release(kStart + 10);
  feed(kStart + 10, {0, 0, 0, 0, 0, 1, 0});
  EXPECT_EQ(stepAt(kStart + 100), 0);
}

TEST_F(ControllerTest, InputNeverReceivedAfterReleaseGoesStaleAfterItsLimit) {
  load(unitGainParams());
  // Control off: missing inputs are awaited without a fault.
  for (int i = 1; i <= 30; ++i) EXPECT_EQ(stepAt(kStart + i * 0.1), 1);

  release(kStart + 10);
  // No navigation pitch ever arrives: within its limit the loops run on the zero.
  for (int step = 1; step <= 19; ++step) {
    const double t = kStart + 10 + step * 0.1;
    feed(t, {0, 0, 0, 0, 0, 1, 0});
    controller.setCurPitch(0, 0);
    ASSERT_EQ(stepAt(t), 0) << step;
  }
  take("PID_STALE");
  feed(kStart + 12.5, {0, 0, 0, 0, 0, 1, 0});
  controller.setCurPitch(0, 0);
  EXPECT_EQ(stepAt(kStart + 12.5), -1);
  EXPECT_EQ(take("PID_STALE"), std::vector<std::string>{"Stale NavPitch:2.5"});

  // Nothing at all after a release: the loops run on the values held until the limit passes.
  release(kStart + 20);
  EXPECT_EQ(stepAt(kStart + 21), 0);
  EXPECT_EQ(stepAt(kStart + 22.5), -1);
  EXPECT_EQ(take("PID_STALE").size(), 7u);
}

TEST_F(ControllerTest, HeadingErrorIsWrapped) {
  Json::Value params = unitGainParams();
  params["const_thrust"] = 50;
  load(params);
  struct Case {
    double desired, current, error;
  };
  // The navigation heading arrives held in [0, 360), the set-point in (-180, 180].
  const std::vector<Case> cases{{170, 190, -20}, {10, 350, 20},  {-10, 10, -20}, {350, 10, -20},
                                {180, 0, 180},   {-180, 0, 180}, {0, 180, 180},  {90, 270, 180},
                                {45, 45, 0},     {540, 0, 180},  {-90, 91, 179}, {-90, 89, -179}};
  release(kStart);
  double t = kStart;
  for (const Case& c : cases) {
    t += 0.1;
    feed(t, {c.current, 0, 0, 0, c.desired, 0, 0});
    ASSERT_EQ(stepAt(t), 0);
    // A proportional PID of gain 1 holds its output at its error.
    EXPECT_DOUBLE_EQ(controller.getDesiredRudder(), c.error) << c.desired << " vs " << c.current;
    EXPECT_EQ(controller.getReport()["hdg_pid"]["Diff"].asString(),
              std::to_string(static_cast<int>(c.error)) + ".00");
  }
}

TEST_F(ControllerTest, DeadZoneAndFixedThrust) {
  Json::Value params = unitGainParams();
  params["dead_zone"] = 10;
  load(params);
  struct Case {
    std::string what;
    double desired_speed;
    double const_thrust;
    int result;
    double thrust;
  };
  const std::vector<Case> cases{
      {"speed PID at the dead zone", 10, 0, 1, 10},
      {"speed PID above it", 10.5, 0, 0, 10.5},
      {"fixed thrust", 0, 50, 0, 50},
      {"fixed thrust in the zone", 20, 5, 1, 5},
  };
  double t = kStart;
  for (const Case& c : cases) {
    params["const_thrust"] = c.const_thrust;
    load(params);
    t += 1;
    controller.setOverride(true);
    release(t);
    feed(t, {0, 0, 3, 0, 30, c.desired_speed, 0});
    controller.clearPostings();
    EXPECT_EQ(stepAt(t), c.result) << c.what;
    EXPECT_DOUBLE_EQ(controller.getDesiredThrust(), c.thrust) << c.what;
    size_t speed_lines = 0, heading_lines = 0;
    for (const VarDataPair& pair : controller.getPostings()) {
      speed_lines += pair.get_var() == "PID_SPD_DEBUG" ? 1 : 0;
      heading_lines += pair.get_var() == "PID_HDG_DEBUG" ? 1 : 0;
    }
    if (c.result == 1) {
      EXPECT_EQ(controller.getDesiredRudder(), 0) << c.what;
      EXPECT_EQ(controller.getDesiredElevator(), 0) << c.what;
      EXPECT_EQ(heading_lines, 0u) << c.what;
    } else {
      EXPECT_DOUBLE_EQ(controller.getDesiredRudder(), 30) << c.what;
    }
    // The fixed thrust makes no speed debug line.
    EXPECT_EQ(speed_lines, c.const_thrust == 0 ? 1u : 0u) << c.what;
  }

  // Right after a release, before any input: the fixed thrust runs the loops on zeros (the
  // inputs were zeroed by a step with control off).
  params["const_thrust"] = 50;
  load(params);
  controller.setOverride(true);
  feed(t + 4.9, {0, 0, 3, 0, 30, 20, 0});
  EXPECT_EQ(stepAt(t + 4.9), 1);
  release(t + 5);
  EXPECT_EQ(stepAt(t + 5.1), 0);
  EXPECT_EQ(controller.getDesiredThrust(), 50);
  EXPECT_EQ(controller.getDesiredRudder(), 0);
  EXPECT_EQ(controller.getDesiredElevator(), 0);

  // With the speed loop off the thrust is 0, so the other loops never run.
  params["speedCol"] = false;
  load(params);
  feed(t + 5.2, {0, 0, 3, 0, 30, 1, 0});
  EXPECT_EQ(stepAt(t + 5.2), 1);
  EXPECT_EQ(controller.getDesiredThrust(), 0);
}

TEST_F(ControllerTest, DepthCascadeNegatesThePitchSetPoint) {
  Json::Value params = unitGainParams();
  setBlock(params, "depth", 2, 0, 0, 100, 20, -20);
  setBlock(params, "pitch", 0.5, 0, 0, 100, 30, -30);
  load(params);
  release(kStart);
  // Two metres too shallow: the depth PID gives +4, so the pitch set-point is -4 (nose down);
  // pitch error -4 - 1 = -5, elevator 0.5 * -5.
  feed(kStart, {0, 1, 3, 1, 0, 1.5, 5});
  ASSERT_EQ(stepAt(kStart + 0.1), 0);
  EXPECT_DOUBLE_EQ(controller.getDesiredPitch(), -4);
  EXPECT_DOUBLE_EQ(controller.getDesiredElevator(), -2.5);

  const Json::Value report = controller.getReport();
  EXPECT_EQ(report["dep_pid"]["Want"].asString(), "5.00");
  EXPECT_EQ(report["dep_pid"]["Diff"].asString(), "2.00");
  EXPECT_EQ(report["dep_pid"]["Delt"].asString(), "4.00");
  EXPECT_EQ(report["pth_pid"]["Want"].asString(), "-4.00");
  EXPECT_EQ(report["pth_pid"]["Diff"].asString(), "-5.00");
  EXPECT_EQ(report["pth_pid"]["ELEVATOR"].asString(), "-2.50");
  EXPECT_EQ(report["spd_pid"]["THRUST"].asString(), "0.50");
}

TEST_F(ControllerTest, DebugLinesOfOneStep) {
  load(unitGainParams());
  release(kStart);
  feed(kStart, {350, 0.25, 3, 1, 10, 1.5, 5});
  ASSERT_EQ(stepAt(kStart + 0.1), 0);
  std::vector<std::pair<std::string, std::string>> lines;
  for (const VarDataPair& pair : controller.getPostings())
    lines.emplace_back(pair.get_var(), pair.get_sdata());
  const std::vector<std::pair<std::string, std::string>> expected{
      {"HAS_CONTROL", "true"},
      {"PID_SPD_DEBUG",
       "PID_SPEED:  (Want):1.50000 (Curr):0.25000 (Diff):1.25000 (Delt):1.25000 "
       "THRUST:1.25000"},
      {"PID_HDG_DEBUG",
       "PID_COURSE:  (Want):10.00000 (Curr):350.00000 (Diff):20.00000 (Delt):20.00000 "
       "RUDDER:20.00000"},
      {"PID_DEP_DEBUG",
       "PID_DEPTH:  (Want):5.00000 (Curr):3.00000 (Diff):2.00000 ELEVATOR:-3.00000"},
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
