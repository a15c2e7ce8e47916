// The sample plans in this program's own, older record form: "client stamp", "board stamp" and
// "repeate" keys, points of longitude, latitude, depth and speed only.
#include <json/json.h>

#include "JsonText.h"
#include "OrderDesk.h"
#include "SamplePlans.h"

namespace {

using sampleplans::Sample;

Json::Value widened(float value) {
  return Json::Value(static_cast<double>(value));
}

std::string planRecordText(Sample sample, const char* name, const std::string& source,
                           double stamp) {
  const WayPointBehavior plan = sampleplans::behaviour(sample, name, source, -1, true);
  Json::Value record(Json::objectValue);
  record["name"] = plan.name;
  record["source"] = plan.source;
  record["client stamp"] = stamp;
  record["board stamp"] = -1;
  record["priority"] = plan.priority;
  record["duration"] = widened(plan.duration);
  record["closedLoop"] = plan.closedLoop;
  record["constSpeed"] = widened(plan.constSpeed);
  record["repeate"] = plan.repeat;
  record["perpetual"] = plan.perpetual;
  record["minDepth"] = widened(plan.minDepth);
  record["maxDepth"] = widened(plan.maxDepth);
  Json::Value points(Json::arrayValue);
  for (const Landmark& landmark : plan.points) {
    Json::Value point(Json::objectValue);
    point["lon"] = widened(landmark.lon);
    point["lat"] = widened(landmark.lat);
    point["depth"] = widened(landmark.depth);
    point["speed"] = widened(landmark.speed);
    points.append(point);
  }
  record["points"] = points;
  return jsontext::writeJsonText(record);
}

}  // namespace

std::string OrderDesk::SetPlan1(const std::string& sourceName, double stamp) {
  return planRecordText(Sample::EastSurvey, "east_waypt_survey", sourceName, stamp);
}

std::string OrderDesk::SetPlan2(const std::string& sourceName, double stamp) {
  return planRecordText(Sample::WestSurvey, "west_waypt_survey", sourceName, stamp);
}

std::string OrderDesk::ModifyPlan1(const std::string& sourceName, double stamp) {
  return planRecordText(Sample::ModifiedEastSurvey, "east_waypt_survey", sourceName, stamp);
}
