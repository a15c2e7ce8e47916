// The bench's PID parameter file closing the loops around the bench's vehicle model (uSimLite's),
// step by step on the fake clock: the heading turns through north and the vehicle dives to its
// depth, the commands stay within their bounds, and losing the navigation heading stops it once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "DriveTestSupport.h"
#include "JsonText.h"
#include "ProcessSupport.h"
#include "VehicleModel.h"
#include "mbutil/AngleUtils.h"

namespace {

using simlite::VehicleModel;

constexpr double kStep = 0.1;  // the bench's AppTick of 10

class ClosedLoopTest : public drivetest::DriveLooperFixture {
 protected:
  struct Command {
    bool posted = false;
    int thrust = 0, rudder = 0, elevator = 0;
  };

  // One tick: the navigation from the model (all but `skip`) and the helm's set-points, the
  // step, and the model moved on under the command in force.
  Command cycle(const std::string& skip = "") {
    clock.Advance(kStep);
    MOOSMSG_LIST batch;
    const simlite::VehicleState& vehicle = model.state();
    const std::pair<const char*, double> values[] = {{"NAV_HEADING", vehicle.heading},
                                                     {"NAV_SPEED", vehicle.speed},
                                                     {"NAV_DEPTH", vehicle.depth},
                                                     {"NAV_PITCH", vehicle.pitch},
                                                     {"DESIRED_HEADING", 10},
                                                     {"DESIRED_SPEED", 1.5},
                                                     {"DESIRED_DEPTH", 5}};
    for (const auto& [variable, value] : values)
      if (variable != skip) batch.push_back(num(variable, value));
    mail(std::move(batch));
    harness->Step();

    Command command;
    for (const CMOOSMsg& posting : harness->TakePostings()) {
      if (posting.GetKey() == "uMotion_fault_fb") fault = posting.GetDouble();
      if (posting.GetKey() != "uMotion_control_cmd") continue;
      Json::Value record;
      EXPECT_TRUE(jsontext::parseJsonObject(posting.GetString(), record));
      command = {true, record["thrust"].asInt(), record["rudder"].asInt(),
                 record["elevator"].asInt()};
      in_force = command;
    }
    simlite::Actuators actuators;
    actuators.thrust = in_force.thrust;
    actuators.rudder = in_force.rudder;
    actuators.elevator = in_force.elevator;
    model.step(kStep, actuators);
    return command;
  }

  VehicleModel model;
  Command in_force;
  double fault = -1;
};

TEST_F(ClosedLoopTest, HeadingAndDepthSettleThenLosingTheHeadingStopsOnce) {
  const std::string text = testsupport::ReadFile(DRIVE_PID_FILE);
  ASSERT_FALSE(text.empty());
  ASSERT_TRUE(startWithText(text, "AppTick = 10\ndelta_freqency = 20\n"));
  simlite::VehicleState start;
  start.heading = 350;
  model.reset(start);
  cycle();
  mail({str("MOOS_MANUAL_OVERRIDE", "false")});

  double worst_heading = 0, worst_depth = 0, worst_speed = 0;
  for (int i = 1; i <= 900; ++i) {  // 90 s
    const Command command = cycle();
    ASSERT_TRUE(command.posted) << "step " << i;
    ASSERT_EQ(fault, 0) << "step " << i;
    ASSERT_GE(command.thrust, 0);
    ASSERT_LE(command.thrust, 100);
    ASSERT_LE(std::abs(command.rudder), 30);
    ASSERT_LE(std::abs(command.elevator), 30);
    if (i > 600) {  // the last 30 s
      const simlite::VehicleState& vehicle = model.state();
      worst_heading = std::max(worst_heading, std::fabs(angle180(vehicle.heading - 10)));
      worst_depth = std::max(worst_depth, std::fabs(vehicle.depth - 5));
      worst_speed = std::max(worst_speed, std::fabs(vehicle.speed - 1.5));
    }
  }
  EXPECT_LT(worst_heading, 1.0);
  EXPECT_LT(worst_depth, 0.2);
  EXPECT_LT(worst_speed, 0.1);

  // No navigation heading from now on: running until it is 2 s old, then one all-stop.
  int running = 0, stops = 0;
  for (int i = 0; i < 50; ++i) {
    const Command command = cycle("NAV_HEADING");
    if (!command.posted) continue;
    const bool stop = command.thrust == 0 && command.rudder == 0 && command.elevator == 0;
    (stop ? stops : running) += 1;
    if (!stop) {
      EXPECT_EQ(stops, 0) << "a command after the all-stop";
    }
  }
  EXPECT_EQ(stops, 1);
  EXPECT_GE(running, 19);
  EXPECT_LE(running, 21);
  EXPECT_EQ(fault, 1);
  EXPECT_FALSE(app->controller().hasControl());
}

}  // namespace
