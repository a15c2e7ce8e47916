#include "CommandWatch.h"

#include <cmath>
#include <cstdlib>

#include "mbutil/MBUtils.h"

namespace hulllink {

bool readCommandTimeout(const std::string& text, double& seconds) {
  if (!isNumber(text)) return false;
  const double value = std::atof(stripBlankEnds(text).c_str());
  if (!std::isfinite(value) || value < 0) return false;
  seconds = value;
  return true;
}

bool CommandWatch::expired(double now) {
  if (!watching || limitSeconds <= 0 || !(now - takenAt > limitSeconds)) return false;
  watching = false;
  return true;
}

}  // namespace hulllink
