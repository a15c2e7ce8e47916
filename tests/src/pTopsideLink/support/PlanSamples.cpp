/*
 * Builds plan records as JSON objects with fixed console values and one waypoint object for each
 * (lon, lat) pair, plus a helper that makes evenly spaced points.
 */
#include "PlanSamples.h"

namespace topsidetest {

Json::Value samplePlan(const std::string& name,
                       const std::vector<std::pair<double, double>>& points, double originLon,
                       double originLat, double originAltitude) {
  Json::Value plan(Json::objectValue);
  plan["taskName"] = name;
  plan["taskId"] = name + "-id";
  plan["sourceName"] = "shore";
  plan["sourceAddress"] = "127.0.0.1";
  plan["clientStamp"] = 1699999999.5;
  plan["boardStamp"] = -1;
  plan["priority"] = 1;
  plan["duration"] = -1.0;
  plan["closedLoop"] = false;
  plan["constSpeed"] = -1.0;
  plan["repeat"] = 1;
  plan["perpetual"] = false;
  plan["minDepth"] = -1.0;
  plan["maxDepth"] = -1.0;
  plan["origin"]["lon"] = originLon;
  plan["origin"]["lat"] = originLat;
  plan["origin"]["altitude"] = originAltitude;
  plan["points"] = Json::Value(Json::arrayValue);
  // The index is pre-incremented, so names start at wp1; a third point is named wp3.
  int index = 0;
  for (const auto& [lon, lat] : points) {
    Json::Value point(Json::objectValue);
    point["name"] = "wp" + std::to_string(++index);
    point["lon"] = lon;
    point["lat"] = lat;
    // Every point gets the same depth and speed; only the position and the name vary.
    point["depth"] = 2.0;
    point["speed"] = 1.5;
    point["north"] = -1;
    point["east"] = -1;
    point["type"] = "point";
    plan["points"].append(point);
  }
  return plan;
}

std::vector<std::pair<double, double>> pointsInALine(size_t count) {
  std::vector<std::pair<double, double>> points;
  // Both coordinates step by 0.001 per point; for example, i = 2 gives (121.502, 31.202).
  for (size_t i = 0; i < count; ++i) points.push_back({121.5 + 0.001 * i, 31.2 + 0.001 * i});
  return points;
}

}  // namespace topsidetest
