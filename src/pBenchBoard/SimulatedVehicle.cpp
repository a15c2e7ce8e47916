/*
 * Scales one state datagram into the vehicle record that the telemetry frame is filled from.
 */
#include "SimulatedVehicle.h"

namespace benchboard {

uuv scaleState(const simdatagrams::StateValues& values) {
  using namespace simdatagrams;  // the value indices
  // Example: z of 2.5 m becomes 250 (cm), and yaw 90.25 deg becomes 9025.
  constexpr double kScale = 100.0;
  uuv state;
  state.u = kScale * values[kStateU];
  state.v = kScale * values[kStateV];
  state.w = kScale * values[kStateW];
  state.p = kScale * values[kStateP];
  state.q = kScale * values[kStateQ];
  state.r = kScale * values[kStateR];
  state.x = kScale * values[kStateX];
  state.y = kScale * values[kStateY];
  state.z = kScale * values[kStateZ];
  state.roll = kScale * values[kStateRoll];
  state.pitch = kScale * values[kStatePitch];
  state.yaw = kScale * values[kStateYaw];
  // Latitude, longitude and altitude pass unscaled; thrust, rudder and elevator keep their zero
  // defaults.
  state.lat = values[kStateLat];
  state.lon = values[kStateLon];
  state.alt = values[kStateAlt];
  return state;
}

}  // namespace benchboard
