#include "CommandWatch.h"

#include <cmath>

namespace hulllink {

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
