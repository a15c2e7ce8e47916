#include "Geodesy.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/LocalCartesian.hpp>

#include <mutex>

namespace geodesy {

namespace {

// One converter per helper, created on its first use. The lock keeps two threads from resetting
// the same converter at once.
struct Converter {
  std::mutex lock;
  GeographicLib::LocalCartesian local{GeographicLib::Geocentric::WGS84()};
};

bool hasThree(const std::vector<double>& a, const std::vector<double>& b,
              const std::vector<double>& c) {
  return a.size() >= 3 && b.size() >= 3 && c.size() >= 3;
}

// Resets the converter to the origin [lon, lat, alt] and maps the geographic point to local
// x (east), y (north), z (up).
void geographicToLocal(Converter& converter, const std::vector<double>& origin,
                       const std::vector<double>& lla, double& x, double& y, double& z) {
  std::lock_guard<std::mutex> guard(converter.lock);
  converter.local.Reset(origin[1], origin[0], origin[2]);
  converter.local.Forward(lla[1], lla[0], lla[2], x, y, z);
}

// Resets the converter to the origin and maps local east, north, up to [lon, lat, height].
void localToGeographic(Converter& converter, const std::vector<double>& origin, double east,
                       double north, double up, std::vector<double>& lla) {
  std::lock_guard<std::mutex> guard(converter.lock);
  converter.local.Reset(origin[1], origin[0], origin[2]);
  double lat = 0, lon = 0, height = 0;
  converter.local.Reverse(east, north, up, lat, lon, height);
  lla[0] = lon;
  lla[1] = lat;
  lla[2] = height;
}

}  // namespace

bool ConvertLLAToENU(const std::vector<double>& origin, const std::vector<double>& lla,
                     std::vector<double>& enu) {
  static Converter converter;
  if (!hasThree(origin, lla, enu)) return false;
  geographicToLocal(converter, origin, lla, enu[0], enu[1], enu[2]);
  return true;
}

bool ConvertENUToLLA(const std::vector<double>& origin, const std::vector<double>& enu,
                     std::vector<double>& lla) {
  static Converter converter;
  if (!hasThree(origin, enu, lla)) return false;
  localToGeographic(converter, origin, enu[0], enu[1], enu[2], lla);
  return true;
}

bool ConvertLLAToNED(const std::vector<double>& origin, const std::vector<double>& lla,
                     std::vector<double>& ned) {
  static Converter converter;
  if (!hasThree(origin, lla, ned)) return false;
  double x = 0, y = 0, z = 0;
  geographicToLocal(converter, origin, lla, x, y, z);
  ned[0] = y;
  ned[1] = x;
  ned[2] = -z;
  return true;
}

bool ConvertNEDToLLA(const std::vector<double>& origin, const std::vector<double>& ned,
                     std::vector<double>& lla) {
  static Converter converter;
  if (!hasThree(origin, ned, lla)) return false;
  localToGeographic(converter, origin, ned[1], ned[0], -ned[2], lla);
  return true;
}

}  // namespace geodesy
