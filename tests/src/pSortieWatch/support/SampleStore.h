// The plan store of the process tests: the two-waypoint task "p1" (wp1, then wp2).
#pragma once

namespace sortietest {

inline const char* TwoWaypointStore() {
  return R"({"p1": {"taskName": "p1", "duration": -1, "repeat": 1, "points": [
        {"name": "wp1", "north": 10.0, "east": -4.5, "depth": 2, "speed": 1.5, "type": "point"},
        {"name": "wp2", "north": 0.1, "east": 3.25, "depth": 2.5, "speed": 1, "type": "point"}]}}
)";
}

}  // namespace sortietest
