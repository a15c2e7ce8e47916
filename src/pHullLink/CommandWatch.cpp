#include "CommandWatch.h"

#include <cmath>

#include "SettingNumber.h"

namespace hulllink {

bool readCommandTimeout(const std::string& text, double& seconds) {
  double value = 0;
  if (!settingnumber::readFiniteNumber(text, value) || value < 0) return false;
  seconds = value;
  return true;
}

bool CommandWatch::fresh(double postedAt, double now) const {
  // Written so that a time that is not a number counts as stale.
  return limitSeconds <= 0 || std::fabs(now - postedAt) <= limitSeconds;
}

bool CommandWatch::expired(double now) {
  if (!watching || fresh(takenPostedAt, now)) return false;
  watching = false;
  return true;
}

bool CommandWatch::firstRefusal() {
  if (staleReported) return false;
  staleReported = true;
  return true;
}

}  // namespace hulllink
