#include "mbutil/AngleUtils.h"

#include <cmath>

double angle360(double degrees) {
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0) wrapped += 360.0;
  // A tiny negative input plus 360 rounds to 360 itself.
  if (wrapped >= 360.0) wrapped = 0.0;
  return wrapped;
}

double angle180(double degrees) {
  // Wrapped directly (not through angle360) so small negative angles keep their precision.
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped > 180.0) wrapped -= 360.0;
  if (wrapped <= -180.0) wrapped += 360.0;
  return wrapped;
}
