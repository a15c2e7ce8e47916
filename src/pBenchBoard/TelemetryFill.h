// The values the emulator puts into each telemetry frame: the simulated vehicle, scaled to the
// frame's units, and the fixed board constants (battery, fault masks, states).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "BoardFrames.h"
#include "SimulatedVehicle.h"

namespace benchboard {

// Converts to a whole number toward zero and keeps the low bits that fit Field (two's
// complement for signed fields). The conversion goes through a 64-bit integer, saturated at its
// bounds, so no input has undefined behaviour; a value that is not finite gives 0.
template <typename Field>
Field wholeLowBits(double value) {
  static_assert(std::is_integral_v<Field> && sizeof(Field) <= sizeof(int64_t));
  if (!std::isfinite(value)) return 0;
  constexpr double kTwoTo63 = 9223372036854775808.0;
  int64_t whole;
  if (value >= kTwoTo63)
    whole = std::numeric_limits<int64_t>::max();
  else if (value <= -kTwoTo63)
    whole = std::numeric_limits<int64_t>::min();
  else
    whole = static_cast<int64_t>(value);  // truncates toward zero
  using UnsignedField = std::make_unsigned_t<Field>;
  const auto lowBits = static_cast<UnsignedField>(static_cast<uint64_t>(whole));
  Field field;
  std::memcpy(&field, &lowBits, sizeof(field));
  return field;
}

// The telemetry frame's fields for the vehicle state at step `step_count` (its low 16 bits
// become the frame counter).
AUVEmbedded makeTelemetry(const uuv& state, unsigned step_count);

}  // namespace benchboard
