// The simulated vehicle as the emulator keeps it for the telemetry frame, from the last state
// datagram.
#pragma once

#include "SimDatagrams.h"

// The simulated vehicle, scaled for the telemetry frame: the first twelve are 100 times the
// simulation's values (z in cm, yaw in 0.01 degree, u in cm/s); lon, lat, alt as received.
// thrust, rudder and elevator are never written and stay 0.
struct uuv {
  double u = 0, v = 0, w = 0;
  double p = 0, q = 0, r = 0;
  double x = 0, y = 0, z = 0;
  double roll = 0, pitch = 0, yaw = 0;
  double thrust = 0, rudder = 0, elevator = 0;
  double lon = 0, lat = 0, alt = 0;
};

namespace benchboard {

// The vehicle record a state datagram describes.
uuv scaleState(const simdatagrams::StateValues& values);

}  // namespace benchboard
