// Datagrams exchanged with the external vehicle simulation, all little-endian IEEE-754 doubles
// with no header:
//   state   (simulation -> emulator): 15 doubles, 120 bytes:
//           u v w [m/s], p q r [deg/s], x y, z [m], roll pitch yaw [deg], lat lon [deg], alt [m]
//   command (emulator -> simulation):  6 doubles,  48 bytes:
//           rudder [deg], elevator [deg], thrust [rpm], depth, heading and speed set-points
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace benchboard {

constexpr size_t kStateValueCount = 15;
constexpr size_t kStateDatagramSize = kStateValueCount * sizeof(double);  // 120
constexpr size_t kCommandSlotCount = 6;
constexpr size_t kCommandDatagramSize = kCommandSlotCount * sizeof(double);  // 48

using StateValues = std::array<double, kStateValueCount>;
using CommandSlots = std::array<double, kCommandSlotCount>;

// Index of each quantity in the state datagram.
enum StateIndex : size_t {
  kStateU = 0,
  kStateV,
  kStateW,
  kStateP,
  kStateQ,
  kStateR,
  kStateX,
  kStateY,
  kStateZ,
  kStateRoll,
  kStatePitch,
  kStateYaw,
  kStateLat,
  kStateLon,
  kStateAlt,
};

// Slot of each value in the command datagram.
enum CommandSlot : size_t {
  kSlotRudder = 0,
  kSlotElevator,
  kSlotThrust,
  kSlotDepth,
  kSlotHeading,
  kSlotSpeed,
};

}  // namespace benchboard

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

// The 15 values of a state datagram; false (out untouched) unless exactly 120 bytes are given.
bool decodeStateDatagram(const uint8_t* bytes, size_t length, StateValues& out);
// The state datagram of the values (the simulation's side; used by tests and tools).
std::array<uint8_t, kStateDatagramSize> encodeStateDatagram(const StateValues& values);

std::array<uint8_t, kCommandDatagramSize> encodeCommandDatagram(const CommandSlots& slots);
// The six slots of a command datagram; false unless exactly 48 bytes are given.
bool decodeCommandDatagram(const uint8_t* bytes, size_t length, CommandSlots& out);

// The vehicle record a state datagram describes.
uuv scaleState(const StateValues& values);

}  // namespace benchboard
