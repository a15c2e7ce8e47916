#include "VehicleModel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Angles.h"

namespace {

using simlite::Actuators;
using simlite::VehicleModel;

TEST(VehicleModelTest, FixedThrustAndRudderSettleToSteadySpeedAndTurnRate) {
  VehicleModel model;
  for (int i = 0; i < 400; ++i) model.step(0.1, Actuators{10, 0, 50});
  // Half thrust gives half the top speed; 10 degrees of rudder turn at 0.5 * 10 * 1 deg/s.
  EXPECT_NEAR(model.state().speed, 1.0, 1e-6);
  EXPECT_NEAR(model.state().headingRate, 5.0, 1e-5);
  EXPECT_DOUBLE_EQ(model.state().depth, 0.0);  // level, on the surface
  // A full circle every 72 s: after 40 s the heading is wherever the turn took it, in range.
  EXPECT_GE(model.state().heading, 0.0);
  EXPECT_LT(model.state().heading, 360.0);
}

TEST(VehicleModelTest, ElevatorPitchesAndPitchChangesDepth) {
  VehicleModel model;
  for (int i = 0; i < 800; ++i) model.step(0.1, Actuators{0, -1, 50});
  // Steady pitch: pitchGain * elevator * speed / pitchRestore = 0.4 * -1 * 1 / 0.2 = -2 deg.
  EXPECT_NEAR(model.state().pitch, -2.0, 1e-3);
  EXPECT_GT(model.state().depth, 0.5);  // nose down dives
  EXPECT_NEAR(model.state().depthRate, std::sin(angles::radiansFromDegrees(2.0)), 1e-3);
  // Heading 0 (north): the vehicle moved north only.
  EXPECT_GT(model.state().north, 60.0);
  EXPECT_NEAR(model.state().east, 0.0, 1e-9);
}

TEST(VehicleModelTest, ThrustFromTheEmulatorsRpm) {
  EXPECT_DOUBLE_EQ(simlite::thrustPercentFromRpm(1525), 100);
  EXPECT_DOUBLE_EQ(simlite::thrustPercentFromRpm(762), 50);  // byte 50: 50 * 1525 / 100
  EXPECT_DOUBLE_EQ(simlite::thrustPercentFromRpm(0), 0);
  EXPECT_DOUBLE_EQ(simlite::thrustPercentFromRpm(2714), -50);  // byte 0xB2: 128 + 50
  EXPECT_DOUBLE_EQ(simlite::thrustPercentFromRpm(NAN), 0);
}

TEST(VehicleModelTest, BadInputsLeaveTheStateFinite) {
  VehicleModel model;
  model.step(NAN, Actuators{1, 1, 50});
  model.step(0.1, Actuators{NAN, INFINITY, NAN});
  EXPECT_TRUE(std::isfinite(model.state().heading));
  EXPECT_TRUE(std::isfinite(model.state().pitch));
  EXPECT_EQ(model.state().speed, 0.0);
}

}  // namespace
