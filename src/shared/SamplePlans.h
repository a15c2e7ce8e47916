// The fixed sample plans that the test consoles send: the points of the east survey, of the
// west survey and of the modified east survey, and the settings every sample plan shares.
#pragma once

#include <string>
#include <vector>

#include "WayPointBehavior.h"

namespace sampleplans {

enum class Sample { EastSurvey, WestSurvey, ModifiedEastSurvey };

// The four points of a sample, in plan order, with north and east -1.
std::vector<Landmark> points(Sample sample);

// A plan of the sample's points with the shared settings: priority 10, duration -1, closed loop,
// constant speed -1, minimum and maximum depth -1; name, source, repeat and perpetual as given.
WayPointBehavior behaviour(Sample sample, const std::string& name, const std::string& source,
                           int repeat, bool perpetual);

}  // namespace sampleplans
