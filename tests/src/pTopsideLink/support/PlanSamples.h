// Plan records as the shore console sends them, for the surface link's tests and benchmarks.
#pragma once

#include <json/json.h>

#include <string>
#include <utility>
#include <vector>

namespace topsidetest {

// A plan record with every key of the shore console: console values -1 for north, east and
// boardStamp, points given as (lon, lat), named wp1, wp2, ...
Json::Value samplePlan(const std::string& name,
                       const std::vector<std::pair<double, double>>& points = {{121.501, 31.201}},
                       double originLon = 121.5, double originLat = 31.2,
                       double originAltitude = 0);

// `count` points on a line north-east of (121.5, 31.2), 0.001 degree apart.
std::vector<std::pair<double, double>> pointsInALine(size_t count);

}  // namespace topsidetest
