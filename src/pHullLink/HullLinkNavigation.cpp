// The navigation inputs and the device fault masks: each stores one value, under the lock, for
// the reader thread's device-monitor records. A value that cannot be stored (not finite, out of
// its range) leaves the field as it was.
#include <cmath>

#include "Angles.h"
#include "HullLink.h"
#include "ValueConversions.h"

void HullLink::setNavigation(float EstimatedState::*field, double value) {
  const float number = hulllink::toFloat(value);
  if (!std::isfinite(number)) return;  // not a number, or beyond float: the value stays
  std::lock_guard<std::mutex> guard(sharedStateLock);
  estimatedState.*field = number;
}

void HullLink::setFaultByte(uint8_t AUVEmbedded::*field, double value) {
  uint32_t bits = 0;
  if (!hulllink::lowBits32(value, bits)) return;  // not finite: the byte stays
  std::lock_guard<std::mutex> guard(sharedStateLock);
  embeddedInfo.*field = static_cast<uint8_t>(bits & 0xFF);
}

bool HullLink::takeDownOffset(const CMOOSMsg& msg) {
  setNavigation(&EstimatedState::offsetDown, -msg.GetDouble());
  return true;
}

bool HullLink::takeLatitude(const CMOOSMsg& msg) {
  const double latitude = msg.GetDouble();
  if (!(std::fabs(latitude) <= 90.0)) return true;  // no latitude: the value stays
  setNavigation(&EstimatedState::currentLat, latitude);
  return true;
}

bool HullLink::takeSpeed(const CMOOSMsg& msg) {
  const double speed = msg.GetDouble();
  if (!std::isfinite(hulllink::toFloat(speed))) return true;  // the velocities stay
  std::lock_guard<std::mutex> guard(sharedStateLock);
  const double psi = angles::radiansFromDegrees(estimatedState.yaw);
  estimatedState.linearVelocityNorth = hulllink::toFloat(speed * std::cos(psi));
  estimatedState.linearVelocityEast = hulllink::toFloat(-speed * std::sin(psi));
  estimatedState.linearVelocityDown = 0;
  return true;
}

bool HullLink::takeYaw(const CMOOSMsg& msg) {
  const double yawRadians = msg.GetDouble();
  if (!(std::fabs(yawRadians) <= angles::kPi)) return true;  // outside, or NaN: the heading stays
  const float heading = hulllink::headingFromYaw(yawRadians);
  std::lock_guard<std::mutex> guard(sharedStateLock);
  estimatedState.yaw = heading;
  return true;
}

bool HullLink::takeLeakMask(const CMOOSMsg& msg) {
  uint32_t bits = 0;
  if (!hulllink::lowBits32(msg.GetDouble(), bits)) return true;  // not finite: the mask stays
  std::lock_guard<std::mutex> guard(sharedStateLock);
  embeddedInfo.fault_leakSensor = bits;
  return true;
}
