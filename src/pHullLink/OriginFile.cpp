/*
 * Reads and rewrites the mission origin file. readOriginFile takes the three origin members only
 * when each is a finite number and together they pass isValidOrigin. writeOriginFile merges the
 * origin and task name into whatever object the file already held, then replaces the whole file at
 * once. Other members of that object survive the rewrite.
 */
#include "OriginFile.h"

#include <cmath>

#include "AtomicFile.h"
#include "JsonReadings.h"
#include "JsonText.h"
#include "ValueConversions.h"

namespace hulllink {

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
  if (!jsontext::readFiniteNumber(jsontext::memberOf(content, "LongOrigin"), lon) ||
      !jsontext::readFiniteNumber(jsontext::memberOf(content, "LatOrigin"), lat) ||
      !jsontext::readFiniteNumber(jsontext::memberOf(content, "AltOrigin"), alt) ||
      !isValidOrigin(lon, lat, alt))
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
  // The line break is added here because the writer's text ends without one.
  return atomicfile::replaceFile(path, jsontext::writeJsonText(content) + "\n");
}

}  // namespace hulllink
