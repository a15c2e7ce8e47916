#include "OriginFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CommandValues.h"
#include "JsonText.h"

namespace hulllink {

namespace {
bool readFloatMember(const Json::Value& object, const char* name, float& out) {
  if (!object.isMember(name) || !object[name].isNumeric()) return false;
  out = toFloat(object[name].asDouble());
  return true;
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// Writes the text to a new file beside `path` and renames it over `path`.
bool replaceFile(const std::string& path, const std::string& text) {
  std::vector<char> tempPath(path.begin(), path.end());
  const std::string suffix = ".tmp-XXXXXX";
  tempPath.insert(tempPath.end(), suffix.begin(), suffix.end());
  tempPath.push_back('\0');
  const int fd = ::mkstemp(tempPath.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(tempPath.data(), path.c_str()) == 0;
  if (!ok) std::remove(tempPath.data());
  return ok;
}
}  // namespace

bool readOriginFile(const std::string& path, MissionOrigin& origin) {
  Json::Value content;
  if (!readJsonObjectFile(path, content)) return false;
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
  if (!readJsonObjectFile(path, content)) content = Json::Value(Json::objectValue);
  content["LongOrigin"] = static_cast<double>(origin.lon);
  content["LatOrigin"] = static_cast<double>(origin.lat);
  content["AltOrigin"] = static_cast<double>(origin.alt);
  content["TaskName"] = taskName;
  return replaceFile(path, writeJsonText(content) + "\n");
}

}  // namespace hulllink
