// A small vehicle for closed-loop tests, driven by the integer actuator command as the board
// would get it: first-order speed from thrust, a yaw rate that follows the rudder in
// proportion to speed, a pitch rate from the elevator against a restoring moment, and depth
// from speed and pitch. Angles in degrees (pitch positive nose up), depth in metres down.
#pragma once

#include <cmath>

#include "Angles.h"

namespace drivetest {

struct VehicleModel {
  static constexpr double kSpeedPerThrust = 0.02;   // m/s per percent, steady state
  static constexpr double kSpeedLag = 2.0;          // s
  static constexpr double kYawPerRudder = 0.5;      // deg/s per deg of rudder at 1 m/s
  static constexpr double kYawLag = 0.5;            // s
  static constexpr double kPitchPerElevator = 0.4;  // deg/s per deg of elevator at 1 m/s
  static constexpr double kPitchRestoring = 0.2;    // 1/s
  static constexpr int kSubsteps = 10;

  double speed = 0;
  double heading = 0;  // [0, 360)
  double yaw_rate = 0;
  double pitch = 0;
  double depth = 0;

  void advance(double seconds, int thrust, int rudder, int elevator) {
    const double h = seconds / kSubsteps;
    for (int i = 0; i < kSubsteps; ++i) {
      speed += h * (kSpeedPerThrust * thrust - speed) / kSpeedLag;
      yaw_rate += h * (kYawPerRudder * speed * rudder - yaw_rate) / kYawLag;
      heading = std::fmod(heading + h * yaw_rate + 360.0, 360.0);
      pitch += h * (kPitchPerElevator * speed * elevator - kPitchRestoring * pitch);
      depth -= h * speed * std::sin(angles::radiansFromDegrees(pitch));
    }
  }
};

}  // namespace drivetest
