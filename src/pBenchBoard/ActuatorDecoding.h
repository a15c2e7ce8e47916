// The command datagram's actuator slots from the bytes of a command frame. Both the helm angles
// and the thrust are sign-magnitude bytes (bit 7 the sign): 0x9E is -30, 0x80 is 0.
#pragma once

#include <cstdint>

#include "AUVCmd.h"
#include "SimDatagrams.h"

namespace benchboard {

// Helm angle in degrees, -127..127.
int helmAngleDegrees(uint8_t helm_byte);
// Thruster speed in rpm: the thrust percentage times 1525, divided by 100 toward zero
// (100 % is 1525 rpm, -50 % is -762 rpm).
int thrustRpm(uint8_t thrust_byte);

// Sets the rudder (upper helm), elevator (right helm) and thrust slots from the command.
void setActuatorSlots(const AUVCmd& command, simdatagrams::CommandSlots& slots);

}  // namespace benchboard
