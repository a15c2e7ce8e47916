/*
 * Checks a plan record before it is stored: the listed members must read as text, an origin (when
 * present) must be an object with lon, lat and altitude on the globe, and every point needs a lon
 * and lat on the globe. preparePlanRecord validates first and only then adds a board stamp and
 * north and east offsets from the origin to each point, so a rejected record is left unchanged.
 */
#include "PlanRecord.h"

#include <cmath>
#include <vector>

#include "Geodesy.h"
#include "JsonReadings.h"
#include "JsonText.h"

namespace topsidelink {

namespace {

const char* const kListedMembers[] = {"taskName", "taskId", "sourceName", "sourceAddress"};

bool onGlobe(float lon, float lat) {
  // The bounds are inclusive, and a NaN fails because any comparison with it is false.
  return std::fabs(lon) <= 180.0f && std::fabs(lat) <= 90.0f;
}

// A point's lon and lat: both must be there, numbers, on the globe.
bool readPointPosition(const Json::Value& point, float& lon, float& lat) {
  const Json::Value& lonValue = jsontext::memberOf(point, "lon");
  const Json::Value& latValue = jsontext::memberOf(point, "lat");
  // A missing lon or lat fails here, whatever readFloat would make of a null value.
  if (lonValue.isNull() || latValue.isNull()) return false;
  return jsontext::readFloat(lonValue, lon) && jsontext::readFloat(latValue, lat) &&
         onGlobe(lon, lat);
}

}  // namespace

bool readPlanOrigin(const Json::Value& record, PlanOrigin& origin) {
  const Json::Value& value = jsontext::memberOf(record, "origin");
  PlanOrigin read;
  if (value.isNull()) {
    // A record with no origin is accepted and gets a default-constructed PlanOrigin.
    origin = read;
    return true;
  }
  if (!value.isObject()) return false;
  if (!jsontext::readFloatMember(value, "lon", read.lon) ||
      !jsontext::readFloatMember(value, "lat", read.lat) ||
      !jsontext::readFloatMember(value, "altitude", read.altitude) || !onGlobe(read.lon, read.lat))
    return false;
  // origin is assigned only when every member read, so on false the caller's value stays as it
  // was.
  origin = read;
  return true;
}

bool isStorablePlan(const Json::Value& record) {
  if (!record.isObject()) return false;
  std::string text;
  for (const char* name : kListedMembers)
    if (!jsontext::readAsString(jsontext::memberOf(record, name), text)) return false;
  PlanOrigin origin;
  if (!readPlanOrigin(record, origin)) return false;
  const Json::Value& points = jsontext::memberOf(record, "points");
  // A plan with no points can be stored.
  if (points.isNull()) return true;
  if (!points.isArray()) return false;
  for (const Json::Value& point : points) {
    float lon = 0, lat = 0;
    if (!point.isObject() || !readPointPosition(point, lon, lat)) return false;
  }
  return true;
}

void BatchConvertCoordinate(Json::Value& record) {
  // The member is checked through memberOf first, because the non-const operator[] would add a
  // null "points" member to a record that has none.
  if (!jsontext::memberOf(record, "points").isArray()) return;
  Json::Value& points = record["points"];
  PlanOrigin origin;
  if (!readPlanOrigin(record, origin)) return;
  // The origin goes in as lon, lat, altitude, and each point goes in at altitude 0.
  const std::vector<double> originVector{origin.lon, origin.lat, origin.altitude};
  std::vector<double> ned(3, 0.0);
  for (Json::Value& point : points) {
    float lon = 0, lat = 0;
    // Points that are not valid are skipped; a record that passed isStorablePlan has none.
    if (!point.isObject() || !readPointPosition(point, lon, lat)) continue;
    geodesy::ConvertLLAToNED(originVector, {lon, lat, 0.0}, ned);
    // Only the first two components of the result are written, as north and east.
    point["north"] = ned[0];
    point["east"] = ned[1];
  }
}

bool preparePlanRecord(Json::Value& record, double now, std::string& taskName) {
  if (!isStorablePlan(record)) return false;
  // Any boardStamp already in the record is overwritten.
  record["boardStamp"] = now;
  BatchConvertCoordinate(record);
  // taskName was already checked by isStorablePlan, so this read gives the name back.
  return jsontext::readAsString(jsontext::memberOf(record, "taskName"), taskName);
}

}  // namespace topsidelink
