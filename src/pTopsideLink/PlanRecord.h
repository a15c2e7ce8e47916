// The plan record a console sends in a PlanDB SET: checked before it is stored, stamped with
// the vehicle's time, and each point given its north and east offsets from the plan's origin.
#pragma once

#include <json/json.h>

#include <string>

namespace topsidelink {

// The plan's origin, as the mission origin command carries it.
struct PlanOrigin {
  float lon = 0;
  float lat = 0;
  float altitude = 0;
};

// Reads `origin` of a record: absent, or absent members, read as 0. False when it is not an
// object, a member is not a number, or a value is outside the globe.
bool readPlanOrigin(const Json::Value& record, PlanOrigin& origin);

// True when the record can be stored and listed: an object whose listed members (taskName,
// taskId, sourceName, sourceAddress) read as text, whose origin reads, and whose points are
// absent or an array of objects each with a numeric lon and lat on the globe.
bool isStorablePlan(const Json::Value& record);

// Writes `north` and `east` (metres from the origin, reals) into every point of the record.
// Expects a record that isStorablePlan accepted.
void BatchConvertCoordinate(Json::Value& record);

// Checks, stamps (boardStamp = now) and converts a received record and gives its task name;
// false, with the record unchanged, when it cannot be stored.
bool preparePlanRecord(Json::Value& record, double now, std::string& taskName);

}  // namespace topsidelink
