#include "ValueConversions.h"

#include <cmath>
#include <limits>

#include "Angles.h"

namespace hulllink {

namespace {
constexpr int kTenthsPerTurn = 3600;
}  // namespace

float toFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);  // NaN stays NaN
}

float headingFromYaw(double yawRadians) {
  // 0 - v rather than -v: a yaw of 0 is the heading 0, not -0.
  if (yawRadians <= 0) return toFloat(angles::degreesFromRadians(0.0 - yawRadians));
  return toFloat(angles::degreesFromRadians(2.0 * angles::kPi - yawRadians));
}

uint16_t manualHeadingTenths(float headingDegrees) {
  int tenths = 1800;
  if (headingDegrees >= 0.0f && headingDegrees <= 180.0f) {
    tenths = static_cast<int>(10.0f * headingDegrees);
  } else if (headingDegrees >= -180.0f && headingDegrees < 0.0f) {
    // In single precision a heading just below 0 rounds to 360 degrees, which is 0.
    tenths = static_cast<int>(10.0f * (headingDegrees + 360.0f));
  }
  if (tenths >= kTenthsPerTurn) tenths -= kTenthsPerTurn;
  return static_cast<uint16_t>(tenths);
}

bool lowBits32(double value, uint32_t& bits) {
  if (!std::isfinite(value)) return false;
  constexpr double kTwoTo32 = 4294967296.0;
  double low = std::fmod(std::trunc(value), kTwoTo32);  // exact, in (-2^32, 2^32)
  if (low < 0) low += kTwoTo32;
  bits = static_cast<uint32_t>(low);
  return true;
}

}  // namespace hulllink
