// Value conversions of the board link's mail: headings, fault bit masks and narrowing to float.
#pragma once

#include <cstdint>

namespace hulllink {

// The double as a float; values beyond the float range become infinities (never undefined).
float toFloat(double value);

// Heading in degrees 0..360 from a yaw angle in radians (|v| <= pi): the negated angle.
float headingFromYaw(double yawRadians);

// Commanded heading in tenths of a degree, 0..3599, from a manual heading in degrees: -180..180
// maps onto 0..360, anything else (beyond +-180, not finite) gives 1800.
uint16_t manualHeadingTenths(float headingDegrees);

// Low 32 bits of the value truncated toward zero (-1 gives 0xFFFFFFFF); false for a value that
// is not finite.
bool lowBits32(double value, uint32_t& bits);

}  // namespace hulllink
