// The in-memory form of a waypoint plan, which the consoles fill before they write it as a plan
// record (JSON) for a PlanDB set request. Floats are single precision; the record writers widen
// them to double, so -70.32889 goes out as -70.328887939453125.
#pragma once

#include <string>
#include <vector>

// One point of a plan.
struct Landmark {
  std::string name;
  float lon = 0;  // degrees
  float lat = 0;  // degrees
  float depth = 0;
  float speed = 0;
  float north = 0;  // metres from the plan origin; consoles send -1 (the vehicle computes it)
  float east = 0;
  std::string type;  // "point" (a single waypoint) or "track" (a vertex of a track)
};

struct WayPointBehavior {
  std::string name;    // the plan's task name
  std::string source;  // the sending console's name
  int priority = 0;
  std::vector<Landmark> points;  // in plan order
  float duration = 0;
  bool closedLoop = false;
  float constSpeed = 0;
  int repeat = 0;
  bool perpetual = false;
  float minDepth = 0;
  float maxDepth = 0;
};
