// Pi and the degree-radian conversions. Each conversion is the plain product and quotient in
// this order (degrees * pi / 180, radians * 180 / pi), so it gives the same double as that
// expression written out.
#pragma once

namespace angles {

constexpr double kPi = 3.14159265358979323846;

constexpr double radiansFromDegrees(double degrees) {
  return degrees * kPi / 180.0;
}

constexpr double degreesFromRadians(double radians) {
  return radians * 180.0 / kPi;
}

}  // namespace angles
