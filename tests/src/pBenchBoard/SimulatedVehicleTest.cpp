/*
 * Checks scaleState on values i + 0.5. Speeds, depth and yaw come out a hundred times larger:
 * index 0 gives 50, index 8 gives 850. Lat, lon and alt pass through unchanged, and the actuators
 * start at zero.
 */
#include "SimulatedVehicle.h"

#include <gtest/gtest.h>

namespace benchboard {
namespace {

TEST(SimulatedVehicle, ScalingForTheTelemetryFrame) {
  simdatagrams::StateValues values;
  for (size_t i = 0; i < values.size(); ++i) values[i] = double(i) + 0.5;
  const uuv state = scaleState(values);
  EXPECT_EQ(state.u, 50);
  EXPECT_EQ(state.z, 850);
  EXPECT_EQ(state.yaw, 1150);
  EXPECT_EQ(state.lat, 12.5);  // index 12, as received
  EXPECT_EQ(state.lon, 13.5);
  EXPECT_EQ(state.alt, 14.5);
  EXPECT_EQ(state.thrust, 0);
  EXPECT_EQ(state.rudder, 0);
  EXPECT_EQ(state.elevator, 0);
}

}  // namespace
}  // namespace benchboard
