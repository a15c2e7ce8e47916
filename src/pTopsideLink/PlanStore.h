// The plan store file: a JSON object of plan records keyed by task name, written by the
// surface link and read by task management. It is replaced whole and crash-safely on every
// stored plan, as the stream writer's text followed by a line break.
#pragma once

#include <json/json.h>

#include <string>

#include "PlanRecord.h"

namespace topsidelink {

enum class StoreState {
  Missing,     // no file at the path (or no path)
  Read,        // parsed as a JSON object
  Unparsable,  // a file that is not a JSON object
  Unreadable   // a file that exists but cannot be read
};

// Reads the store with the classic reader (comments allowed). Anything but Read leaves
// `store` an empty object.
StoreState readPlanStore(const std::string& path, Json::Value& store);

// Adds `record` under `taskName`, replacing a plan of that name, and writes the store. A store
// that does not parse is first moved aside to "<path>.corrupt-<now>"; a store that cannot be
// read is left alone. Each failure prints one line on standard error; false when the plan was
// not stored.
bool storePlan(const std::string& path, const std::string& taskName, const Json::Value& record,
               double now);

// The plan list of a GET_STATE reply: for each stored record, under its task name, the
// record's taskName, taskId, sourceName and sourceAddress as texts and `size`, its number of
// points. Records that are not objects, or whose listed members are of the wrong kind, are
// left out. Null when nothing is listed.
Json::Value planList(const Json::Value& store);

// The origin of the stored plan named `planId`; false when there is no such plan or its origin
// does not read.
bool findPlanOrigin(const Json::Value& store, const std::string& planId, PlanOrigin& origin);

}  // namespace topsidelink
