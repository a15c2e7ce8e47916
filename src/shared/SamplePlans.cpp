/*
 * Builds the fixed sample points and plans and writes plan records as JSON. Each record and point
 * member is a Member row that gives its key under each KeySet and a function for its value.
 * objectOf walks such a table and leaves out members whose key is null for the chosen set. The
 * "points" member runs objectOf again over kPointMembers with the same key set. planRecordText
 * passes the finished object to jsontext::writeJsonText, whose writer sorts members, so table
 * order does not decide output order.
 */
#include "SamplePlans.h"

#include <json/json.h>

#include "JsonText.h"

namespace sampleplans {
namespace {

// North and east are always -1 for a sample point.
Landmark point(const char* name, float lon, float lat, float depth, float speed, const char* type) {
  Landmark landmark;
  landmark.name = name;
  landmark.lon = lon;
  landmark.lat = lat;
  landmark.depth = depth;
  landmark.speed = speed;
  landmark.north = -1;
  landmark.east = -1;
  landmark.type = type;
  return landmark;
}

// The float is cast to double before it becomes a Json value, so the writer prints the float's
// exact double expansion rather than the decimal written in the source.
Json::Value widened(float value) {
  return Json::Value(static_cast<double>(value));
}

// One member of a record or of a point: its key in each key set (null where the set has no
// such member) and its value.
template <typename Source>
struct Member {
  // A null key means the member is left out of records in that key set.
  const char* surfaceLinkKey;
  const char* taskWindowKey;
  Json::Value (*value)(const Source& source, KeySet keys);

  // Any key set other than SurfaceLink takes the TaskWindow key.
  const char* key(KeySet keys) const {
    return keys == KeySet::SurfaceLink ? surfaceLinkKey : taskWindowKey;
  }
};

// N is deduced from the table array, so adding a row needs no count.
template <typename Source, size_t N>
Json::Value objectOf(const Member<Source> (&members)[N], const Source& source, KeySet keys) {
  Json::Value object(Json::objectValue);
  for (const Member<Source>& member : members)
    if (member.key(keys) != nullptr) object[member.key(keys)] = member.value(source, keys);
  return object;
}

using PointMember = Member<Landmark>;
// SurfaceLink points carry all eight members; TaskWindow points carry only lon, lat, depth and
// speed.
const PointMember kPointMembers[] = {
    {"name", nullptr, [](const Landmark& p, KeySet) { return Json::Value(p.name); }},
    {"lon", "lon", [](const Landmark& p, KeySet) { return widened(p.lon); }},
    {"lat", "lat", [](const Landmark& p, KeySet) { return widened(p.lat); }},
    {"depth", "depth", [](const Landmark& p, KeySet) { return widened(p.depth); }},
    {"speed", "speed", [](const Landmark& p, KeySet) { return widened(p.speed); }},
    {"north", nullptr, [](const Landmark& p, KeySet) { return widened(p.north); }},
    {"east", nullptr, [](const Landmark& p, KeySet) { return widened(p.east); }},
    {"type", nullptr, [](const Landmark& p, KeySet) { return Json::Value(p.type); }},
};

// Holds references, so a Record must not outlive the plan and extras it names.
struct Record {
  const WayPointBehavior& plan;
  const RecordExtras& extras;
};

using RecordMember = Member<Record>;
// SurfaceLink writes all 16 members. TaskWindow leaves out taskId, sourceAddress and origin, which
// leaves 13, and renames five keys (e.g. taskName to "name", repeat to "repeate").
const RecordMember kRecordMembers[] = {
    {"taskName", "name", [](const Record& r, KeySet) { return Json::Value(r.plan.name); }},
    {"taskId", nullptr, [](const Record& r, KeySet) { return Json::Value(r.extras.taskId); }},
    {"sourceName", "source", [](const Record& r, KeySet) { return Json::Value(r.plan.source); }},
    {"sourceAddress", nullptr,
     [](const Record& r, KeySet) { return Json::Value(r.extras.sourceAddress); }},
    {"clientStamp", "client stamp",
     [](const Record& r, KeySet) { return Json::Value(r.extras.clientStamp); }},
    {"boardStamp", "board stamp", [](const Record&, KeySet) { return Json::Value(-1); }},
    {"priority", "priority", [](const Record& r, KeySet) { return Json::Value(r.plan.priority); }},
    {"duration", "duration", [](const Record& r, KeySet) { return widened(r.plan.duration); }},
    {"closedLoop", "closedLoop",
     [](const Record& r, KeySet) { return Json::Value(r.plan.closedLoop); }},
    {"constSpeed", "constSpeed",
     [](const Record& r, KeySet) { return widened(r.plan.constSpeed); }},
    {"repeat", "repeate", [](const Record& r, KeySet) { return Json::Value(r.plan.repeat); }},
    {"perpetual", "perpetual",
     [](const Record& r, KeySet) { return Json::Value(r.plan.perpetual); }},
    {"minDepth", "minDepth", [](const Record& r, KeySet) { return widened(r.plan.minDepth); }},
    {"maxDepth", "maxDepth", [](const Record& r, KeySet) { return widened(r.plan.maxDepth); }},
    {"origin", nullptr,
     [](const Record& r, KeySet) {
       // A nested object whose three members are each widened from float.
       Json::Value origin(Json::objectValue);
       origin["lon"] = widened(r.extras.originLon);
       origin["lat"] = widened(r.extras.originLat);
       origin["altitude"] = widened(r.extras.originAltitude);
       return origin;
     }},
    {"points", "points",
     [](const Record& r, KeySet keys) {
       // Points keep plan order; a plan without points still writes an empty array, not null.
       Json::Value points(Json::arrayValue);
       for (const Landmark& point : r.plan.points)
         points.append(objectOf(kPointMembers, point, keys));
       return points;
     }},
};

}  // namespace

// East and modified east share station positions. East has depths 10 to 4 and speeds 3 to 9, all
// "point". Modified east has depths 9 to 3 and speeds 2 to 8, with types alternating "track" and
// "point". West has other positions, all "track".
std::vector<Landmark> points(Sample sample) {
  switch (sample) {
    case Sample::EastSurvey:
      return {point("station_1", -70.32889f, 43.82443f, 10, 3, "point"),
              point("station_2", -70.32789f, 43.824677f, 8, 5, "point"),
              point("station_3", -70.327866f, 43.823624f, 6, 7, "point"),
              point("station_4", -70.328766f, 43.823624f, 4, 9, "point")};
    case Sample::WestSurvey:
      return {point("station_1", -70.331535f, 43.824196f, 9, 4, "track"),
              point("station_2", -70.33033f, 43.8243f, 7, 6, "track"),
              point("station_3", -70.330345f, 43.823517f, 5, 8, "track"),
              point("station_4", -70.331406f, 43.823208f, 3, 10, "track")};
    case Sample::ModifiedEastSurvey:
      return {point("station_1", -70.32889f, 43.82443f, 9, 2, "track"),
              point("station_2", -70.32789f, 43.824677f, 7, 4, "point"),
              point("station_3", -70.327866f, 43.823624f, 5, 6, "track"),
              point("station_4", -70.328766f, 43.823624f, 3, 8, "point")};
  }
  // This is reached only for a value outside the three enumerators, and gives an empty list.
  return {};
}

// Priority 10 and the -1 settings are fixed for every sample; only name, source, repeat and
// perpetual vary.
WayPointBehavior behaviour(Sample sample, const std::string& name, const std::string& source,
                           int repeat, bool perpetual) {
  WayPointBehavior plan;
  plan.name = name;
  plan.source = source;
  plan.priority = 10;
  plan.points = points(sample);
  plan.duration = -1;
  plan.closedLoop = true;
  plan.constSpeed = -1;
  plan.repeat = repeat;
  plan.perpetual = perpetual;
  plan.minDepth = -1;
  plan.maxDepth = -1;
  return plan;
}

// The temporary Record lives until the end of this full expression, so its references stay valid
// through objectOf and the writer.
std::string planRecordText(KeySet keys, const WayPointBehavior& plan, const RecordExtras& extras) {
  return jsontext::writeJsonText(objectOf(kRecordMembers, Record{plan, extras}, keys));
}

}  // namespace sampleplans
