/*
 * Turns a command frame's sign-magnitude helm and thrust bytes into the rudder, elevator and
 * thrust slots of the simulation command datagram.
 */
#include "ActuatorDecoding.h"

#include "BoardFrames.h"

namespace benchboard {

namespace {
constexpr int kRpmAtFullThrust = 1525;
constexpr int kPercent = 100;
}  // namespace

int helmAngleDegrees(uint8_t helm_byte) {
  return boardframes::signMagnitudeValue(helm_byte);
}

int thrustRpm(uint8_t thrust_byte) {
  // The multiplication comes first, so no precision is lost: 0xB2 is -50, and -50 * 1525 / 100 =
  // -762, truncated toward zero.
  return boardframes::signMagnitudeValue(thrust_byte) * kRpmAtFullThrust / kPercent;
}

void setActuatorSlots(const AUVCmd& command, simdatagrams::CommandSlots& slots) {
  using namespace simdatagrams;  // the slot indices
  slots[kSlotRudder] = helmAngleDegrees(command.helm_top_angle);
  slots[kSlotElevator] = helmAngleDegrees(command.helm_right_angle);
  slots[kSlotThrust] = thrustRpm(command.thrust);
}

}  // namespace benchboard
