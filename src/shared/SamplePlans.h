// The fixed sample plans that the test consoles send: the points of the east survey, of the
// west survey and of the modified east survey, the settings every sample plan shares, and the
// one writer of their plan records in the two key sets the consoles use.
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

// The key sets of a plan record. SurfaceLink: the surface link's plan record (taskName, taskId,
// sourceName, sourceAddress, clientStamp, ..., origin, points of eight members), sent by the
// shore console. TaskWindow: the task window's older form ("name", "source", "client stamp",
// "board stamp", "repeate", points of lon, lat, depth and speed only), which has no task
// identity, address or origin.
enum class KeySet { SurfaceLink, TaskWindow };

// What a record holds besides the plan: the send time, and what only the SurfaceLink key set
// carries (the task identity, the sender's address and the plan origin).
struct RecordExtras {
  double clientStamp = 0;
  std::string taskId;
  std::string sourceAddress;
  float originLon = 0;  // degrees
  float originLat = 0;  // degrees
  float originAltitude = 0;
};

// The plan record text: a JSON object of the key set's members, written with the default
// stream writer; every float widened to double (-70.32889f goes out as -70.328887939453125);
// "boardStamp" ("board stamp") is the integer -1.
std::string planRecordText(KeySet keys, const WayPointBehavior& plan, const RecordExtras& extras);

}  // namespace sampleplans
