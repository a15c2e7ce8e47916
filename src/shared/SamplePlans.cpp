#include "SamplePlans.h"

namespace sampleplans {
namespace {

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

}  // namespace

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
  return {};
}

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

}  // namespace sampleplans
