#include "OriginFile.h"

#include <cmath>

#include "AtomicFile.h"
#include "CommandValues.h"
#include "JsonReadings.h"
#include "JsonText.h"

namespace hulllink {

namespace {
bool readNumber(const Json::Value& object, const char* name, double& out) {
  if (!object.isMember(name) || !object[name].isNumeric()) return false;
  out = object[name].asDouble();
  return true;
}
}  // namespace

bool isValidOrigin(double lon, double lat, double alt) {
  return std::isfinite(lon) && std::isfinite(lat) && std::fabs(lat) <= 90.0 &&
         std::fabs(lon) <= 180.0 && std::isfinite(toFloat(alt));
}

bool readOriginFile(const std::string& path, MissionOrigin& origin) {
  Json::Value content;
  if (!jsontext::readJsonObjectFile(path, content)) return false;
  double lon = 0;
  double lat = 0;
  double alt = 0;
  if (!readNumber(content, "LongOrigin", lon) || !readNumber(content, "LatOrigin", lat) ||
      !readNumber(content, "AltOrigin", alt) || !isValidOrigin(lon, lat, alt))
    return false;
  origin = {toFloat(lon), toFloat(lat), toFloat(alt)};
  return true;
}

bool writeOriginFile(const std::string& path, const MissionOrigin& origin,
                     const std::string& taskName) {
  if (path.empty()) return false;
  Json::Value content;
  if (!jsontext::readJsonObjectFile(path, content)) content = Json::Value(Json::objectValue);
  content["LongOrigin"] = static_cast<double>(origin.lon);
  content["LatOrigin"] = static_cast<double>(origin.lat);
  content["AltOrigin"] = static_cast<double>(origin.alt);
  content["TaskName"] = taskName;
  return atomicfile::replaceFile(path, jsontext::writeJsonText(content) + "\n");
}

}  // namespace hulllink
