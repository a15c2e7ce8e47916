#include "OriginFile.h"

#include "AtomicFile.h"
#include "CommandValues.h"
#include "JsonText.h"

namespace hulllink {

namespace {
bool readFloatMember(const Json::Value& object, const char* name, float& out) {
  if (!object.isMember(name) || !object[name].isNumeric()) return false;
  out = toFloat(object[name].asDouble());
  return true;
}
}  // namespace

bool readOriginFile(const std::string& path, MissionOrigin& origin) {
  Json::Value content;
  if (!jsontext::readJsonObjectFile(path, content)) return false;
  MissionOrigin read;
  if (!readFloatMember(content, "LongOrigin", read.lon) ||
      !readFloatMember(content, "LatOrigin", read.lat) ||
      !readFloatMember(content, "AltOrigin", read.alt))
    return false;
  origin = read;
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
