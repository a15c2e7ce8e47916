/*
 * Reads, lists and rewrites the plan store file. storePlan calls readPlanStore, adds the record,
 * renders the whole store, parses that text back, and only then hands it to
 * atomicfile::replaceFile. When the store does not parse, moveAside renames it first;
 * readPlanStore has then left an empty object, so the new file holds just the new plan. planList
 * and findPlanOrigin work on a store that readPlanStore has already read, and they never touch the
 * file.
 */
#include "PlanStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "AtomicFile.h"
#include "ClientCommandLine.h"
#include "JsonReadings.h"
#include "JsonText.h"

namespace topsidelink {

namespace {

// A failed rename is only reported, and storePlan still goes on to replace the file at path.
void moveAside(const std::string& path, double now) {
  const std::string aside = path + ".corrupt-" + fixedSeconds(now);
  if (std::rename(path.c_str(), aside.c_str()) == 0) {
    std::cerr << "Plan store " << path << " does not parse; moved aside to " << aside << std::endl;
  } else {
    std::cerr << "Plan store " << path
              << " does not parse and cannot be moved aside: " << std::strerror(errno) << std::endl;
  }
}

}  // namespace

StoreState readPlanStore(const std::string& path, Json::Value& store) {
  store = Json::Value(Json::objectValue);
  struct stat info {};
  // An empty path skips stat and counts as Missing whatever errno holds. ENOTDIR, a path component
  // that is a file, also counts as no store rather than as an error.
  if (path.empty() || ::stat(path.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR || path.empty() ? StoreState::Missing
                                                               : StoreState::Unreadable;
  // A directory or device at the path exists but is not a store, so it is Unreadable, and
  // storePlan then refuses to write over it.
  if (!S_ISREG(info.st_mode)) return StoreState::Unreadable;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (!file) return StoreState::Unreadable;
  text << file.rdbuf();
  if (file.bad()) return StoreState::Unreadable;
  return jsontext::parseJsonObjectClassic(text.str(), store) ? StoreState::Read
                                                             : StoreState::Unparsable;
}

bool storePlan(const std::string& path, const std::string& taskName, const Json::Value& record,
               double now) {
  if (path.empty()) {
    std::cerr << "Plan not stored: PlanConfigPath is not set" << std::endl;
    return false;
  }
  Json::Value store;
  switch (readPlanStore(path, store)) {
    case StoreState::Unreadable:
      std::cerr << "Plan not stored: plan store " << path << " cannot be read" << std::endl;
      return false;
    case StoreState::Unparsable:
      moveAside(path, now);
      break;
    case StoreState::Missing:
    case StoreState::Read:
      break;
  }
  store[taskName] = record;
  const std::string text = jsontext::writeJsonText(store) + "\n";
  Json::Value check;
  // The text is parsed back before writing, so a store that the classic reader could not load
  // later is never put on disk.
  if (!jsontext::parseJsonObjectClassic(text, check)) {
    std::cerr << "Plan not stored: the new plan store text does not parse" << std::endl;
    return false;
  }
  std::string error;
  if (!atomicfile::replaceFile(path, text, &error)) {
    std::cerr << "Plan not stored: " << error << std::endl;
    return false;
  }
  return true;
}

Json::Value planList(const Json::Value& store) {
  Json::Value list;
  if (!store.isObject()) return list;
  for (const std::string& key : store.getMemberNames()) {
    const Json::Value& record = store[key];
    if (!record.isObject()) continue;
    Json::Value entry(Json::objectValue);
    bool readable = true;
    for (const char* name : {"taskName", "taskId", "sourceName", "sourceAddress"}) {
      std::string text;
      readable = readable && jsontext::readAsString(jsontext::memberOf(record, name), text);
      entry[name] = text;
    }
    const Json::Value& points = jsontext::memberOf(record, "points");
    if (!readable || !(points.isNull() || points.isArray())) continue;
    entry["size"] = Json::UInt(points.size());
    // Entries are keyed by the record's own taskName text, not by its store key, so two records
    // that share that text leave only the one visited last.
    list[entry["taskName"].asString()] = entry;
  }
  return list;
}

bool findPlanOrigin(const Json::Value& store, const std::string& planId, PlanOrigin& origin) {
  if (!store.isObject()) return false;
  // find looks up the exact bytes of planId without adding a member, as operator[] would; it gives
  // null when absent.
  const Json::Value* record = store.find(planId.data(), planId.data() + planId.size());
  return record != nullptr && record->isObject() && readPlanOrigin(*record, origin);
}

}  // namespace topsidelink
