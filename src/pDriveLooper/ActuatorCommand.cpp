/*
 * Turns controller outputs into the integer fields of the actuator command record, with mode fixed
 * at 2.
 */
#include "ActuatorCommand.h"

#include <cmath>
#include <limits>

namespace drivelooper {

int truncateToInt(double value) {
  if (std::isnan(value)) return 0;
  // Every double strictly between these two truncates to a representable int.
  constexpr double kAboveMax = 2147483648.0;
  constexpr double kBelowMin = -2147483649.0;
  // Limits are checked before the cast, since casting an out-of-range double to int is undefined.
  // Example: 3e9 gives INT_MAX; -2147483648.9 truncates to INT_MIN; -2147483649.0 is clamped.
  if (value >= kAboveMax) return std::numeric_limits<int>::max();
  if (value <= kBelowMin) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

Json::Value actuatorCommand(int thrust, int elevator, int rudder) {
  Json::Value record(Json::objectValue);
  record["mode"] = 2;
  record["thrust"] = thrust;
  record["rudder"] = rudder;
  record["elevator"] = elevator;
  return record;
}

}  // namespace drivelooper
