/*
 * Walks the log tree breadth-first, one directory level per pass, to gather the entries at file
 * depth, then keeps the regular files whose names match a kind's configured name, grouped by run
 * key. Request texts are parsed into the JSON document together with a flat list of
 * LogFileRequest. The delete reply is built from that document, marking the outcome for each file.
 */
#include "LogBook.h"

#include <dirent.h>
#include <sys/stat.h>

#include "ConfinedPath.h"
#include "JsonReadings.h"
#include "JsonText.h"

namespace topsidelink {

namespace {

// Four passes from the root keep only entries exactly four levels down: files met at shallower
// levels drop out at the next pass, because getAllFiles adds nothing for a path that is not a
// directory.
constexpr int kTreeDepth = 4;  // vehicle, date, time, file

bool endsWithSlash(const std::string& text) {
  return !text.empty() && text.back() == '/';
}

bool isConfinedName(const std::string& name) {
  std::vector<std::string> components;
  // An empty name counts as confined; otherwise relativeComponents decides, and the components it
  // yields are thrown away.
  return name.empty() || relativeComponents(name, components);
}

}  // namespace

std::string LogFileRequest::relativePath() const {
  // For run key "alpha/2023-11-16/103058" and file "auv.log" this gives
  // "alpha/2023-11-16/103058/auv.log"; run key "a/" with the same file gives "a/auv.log".
  if (runKey.empty()) return file;
  return runKey + (endsWithSlash(runKey) ? "" : "/") + file;
}

bool LogFileRequest::isConfined() const {
  return isConfinedName(runKey) && isConfinedName(file);
}

void getAllFiles(const std::string& directory, std::vector<std::string>& list) {
  struct stat status {};
  // lstat is used, so a symbolic link to a directory is never walked.
  if (::lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return;
  DIR* entries = ::opendir(directory.c_str());
  if (entries == nullptr) return;
  const std::string prefix = directory + (endsWithSlash(directory) ? "" : "/");
  // Entries come in whatever order readdir gives; "." and ".." are skipped so that a pass never
  // climbs back up.
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") list.push_back(prefix + name);
  }
  ::closedir(entries);
}

double getFileSize(const std::string& path) {
  struct stat status {};
  // The size is returned as a double, the form in which it goes into the JSON reply.
  if (::stat(path.c_str(), &status) != 0) return 0;
  return static_cast<double>(status.st_size);
}

Json::Value listLogFiles(const std::string& root, const LogFileNames& names) {
  std::vector<std::string> level{root};
  for (int depth = 0; depth < kTreeDepth; ++depth) {
    std::vector<std::string> next;
    for (const std::string& path : level) getAllFiles(path, next);
    level.swap(next);
  }
  Json::Value list;
  for (const std::string& path : level) {
    struct stat status {};
    // A link, FIFO or directory named like a log file is not one.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    // With a root ending in "/", the remainder here is "vehicle/date/time/file", so the run key is
    // the first three components and the name is the last one.
    const std::string below = path.substr(root.size());
    const size_t slash = below.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string runKey = below.substr(0, slash);
    const std::string name = below.substr(slash + 1);
    // When two kinds share a file name, the file is listed under both kinds.
    for (const auto& [kind, fileName] : names) {
      // A kind whose configured name is empty never matches, so an unset setting lists nothing.
      if (fileName.empty() || fileName != name) continue;
      list[runKey][kind]["file"] = name;
      list[runKey][kind]["size"] = getFileSize(path);
    }
  }
  return list;
}

bool readLogRequest(const std::string& text, Json::Value& document,
                    std::vector<LogFileRequest>& files) {
  Json::Value parsed;
  // Results go into locals and are swapped out only when the whole text is valid, so a rejected
  // text leaves document and files untouched.
  std::vector<LogFileRequest> read;
  if (!jsontext::parseJsonObject(text, parsed)) return false;
  for (const std::string& runKey : parsed.getMemberNames()) {
    const Json::Value& run = parsed[runKey];
    if (!run.isObject()) return false;
    for (const std::string& kindKey : run.getMemberNames()) {
      const Json::Value& kind = run[kindKey];
      LogFileRequest request{runKey, kindKey, std::string()};
      // A kind object with no "file" member passes a null value, and whether that counts as text
      // is up to readAsString.
      if (!kind.isObject() ||
          !jsontext::readAsString(kind.get("file", Json::Value()), request.file))
        return false;
      read.push_back(request);
    }
  }
  document.swap(parsed);
  files.swap(read);
  return true;
}

Json::Value deleteLogFiles(const std::string& root, const Json::Value& document,
                           const std::vector<LogFileRequest>& files) {
  // The reply starts as a copy of the request, so members the console sent are echoed back next to
  // "result".
  Json::Value reply = document;
  for (const LogFileRequest& file : files) {
    // The confinement check comes first, so a name that leaves the root is never passed to
    // removeConfined and is just reported as "failure".
    const bool removed = file.isConfined() && removeConfined(root, file.relativePath());
    reply[file.runKey][file.kindKey]["result"] = removed ? "success" : "failure";
  }
  return reply;
}

}  // namespace topsidelink
