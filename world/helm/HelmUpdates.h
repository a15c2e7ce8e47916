// The helm's update texts: key=value pairs joined by "#", as task management posts them on
// WPT_UPDATE, SPEED_UPDATE, DEPTH_UPDATE, OPREGION_UPDATES and MAXDEEP_UPDATES. A text is read
// whole before anything is applied, so a bad one changes nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace helmlite {

// A point of the local frame, metres north and east of the mission origin.
struct LocalPoint {
  double north = 0;
  double east = 0;
};

// What one update text sets; members left empty were not in the text.
struct HelmUpdate {
  std::optional<std::vector<LocalPoint>> route;  // "points=N,E" (one) or "polygon=N,E:N,E"
  bool isTrack = false;                          // the route came from "polygon="
  std::optional<double> speed;                   // "speed="
  std::optional<double> depth;                   // "depth="
  std::optional<double> maxDepth;                // "max_depth="
  std::optional<double> maxTime;                 // "max_time="
  std::optional<double> captureRadius;           // "capture_radius="
  std::optional<double> slipRadius;              // "slip_radius="
};

// Reads an update text. Keys the helm does not act on ("name", "lead", "lead_damper",
// "capture_line", "min_altitude", "polygon" of an operating region, ...) are accepted and
// ignored. False, with the reason in `why`, for a pair without "=", an empty text, or a value
// that is not what its key needs (finite numbers; radii > 0; speed and depths >= 0).
bool parseHelmUpdate(const std::string& text, HelmUpdate& update, std::string& why);

// "N,E" or "N,E:N,E:..." into points; false for anything else.
bool parseRoute(const std::string& text, std::vector<LocalPoint>& points);

}  // namespace helmlite
