// Datagrams exchanged between the board emulator and the external vehicle simulation (or the
// bench's stand-in for it), all little-endian IEEE-754 doubles with no header:
//   state   (simulation -> emulator): 15 doubles, 120 bytes:
//           u v w [m/s], p q r [deg/s], x y, z [m], roll pitch yaw [deg], lat lon [deg], alt [m]
//   command (emulator -> simulation):  6 doubles,  48 bytes:
//           rudder [deg], elevator [deg], thrust [rpm], depth, heading and speed set-points
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace simdatagrams {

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

// The 15 values of a state datagram; false (out untouched) unless exactly 120 bytes are given.
bool decodeStateDatagram(const uint8_t* bytes, size_t length, StateValues& out);
// The state datagram of the values (the simulation's side).
std::array<uint8_t, kStateDatagramSize> encodeStateDatagram(const StateValues& values);

std::array<uint8_t, kCommandDatagramSize> encodeCommandDatagram(const CommandSlots& slots);
// The six slots of a command datagram; false unless exactly 48 bytes are given.
bool decodeCommandDatagram(const uint8_t* bytes, size_t length, CommandSlots& out);

}  // namespace simdatagrams
