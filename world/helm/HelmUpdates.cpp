/*
 * Reads task management's key=value update texts. The text is split on "#" and each pair on its
 * first "=", and each known key's value is checked into a local HelmUpdate that replaces the
 * caller's only after every pair passes. Numbers go through one strict reader, and routes split
 * into ':' vertices of 'N,E'.
 */
#include "HelmUpdates.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace helmlite {

namespace {

// Always returns at least one part: "" gives one empty part and "a##b" gives "a", "", "b", which
// lets callers refuse empty pairs and vertices.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t begin = 0;
  while (true) {
    const size_t end = text.find(separator, begin);
    parts.push_back(text.substr(begin, end - begin));
    if (end == std::string::npos) return parts;
    begin = end + 1;
  }
}

std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The whole text as one finite number.
bool parseNumber(const std::string& text, double& value) {
  const std::string trimmed = trim(text);
  if (trimmed.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(trimmed.c_str(), &end);
  // errno catches overflow such as 1e999, the end check refuses trailing text such as "100x", and
  // isfinite refuses nan and inf.
  if (errno != 0 || end != trimmed.c_str() + trimmed.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool parseAtLeast(const std::string& text, double minimum, bool strictly, double& value) {
  double parsed = 0;
  if (!parseNumber(text, parsed)) return false;
  // strictly picks > over >=, so radii must exceed 0 while speed and depths may be 0.
  if (strictly ? !(parsed > minimum) : !(parsed >= minimum)) return false;
  value = parsed;
  return true;
}

}  // namespace

bool parseRoute(const std::string& text, std::vector<LocalPoint>& points) {
  std::vector<LocalPoint> parsed;
  for (const std::string& vertex : split(text, ':')) {
    const std::vector<std::string> pair = split(vertex, ',');
    LocalPoint point;
    // Any vertex that is not exactly two numbers refuses the route and leaves points unchanged; an
    // empty text fails as one empty vertex.
    if (pair.size() != 2 || !parseNumber(pair[0], point.north) || !parseNumber(pair[1], point.east))
      return false;
    parsed.push_back(point);
  }
  points = std::move(parsed);
  return true;
}

bool parseHelmUpdate(const std::string& text, HelmUpdate& update, std::string& why) {
  if (trim(text).empty()) {
    why = "empty update";
    return false;
  }
  HelmUpdate parsed;
  // A trailing "#" yields an empty pair with no "=", so "speed=1#" is refused. A key given twice
  // keeps its last value.
  for (const std::string& pair : split(text, '#')) {
    const size_t equals = pair.find('=');
    if (equals == std::string::npos) {
      why = "no '=' in \"" + pair + "\"";
      return false;
    }
    const std::string key = trim(pair.substr(0, equals));
    const std::string value = pair.substr(equals + 1);
    bool ok = true;
    double number = 0;
    // A polygon whose value begins with "pts=" falls through as an ignored key; "points" must name
    // exactly one vertex.
    if (key == "points" || (key == "polygon" && value.find("pts=") != 0)) {
      std::vector<LocalPoint> points;
      ok = parseRoute(value, points) && (key == "polygon" || points.size() == 1);
      if (ok) {
        parsed.route = std::move(points);
        parsed.isTrack = key == "polygon";
      }
    } else if (key == "speed") {
      ok = parseAtLeast(value, 0, false, number);
      if (ok) parsed.speed = number;
    } else if (key == "depth") {
      ok = parseAtLeast(value, 0, false, number);
      if (ok) parsed.depth = number;
    } else if (key == "max_depth") {
      ok = parseAtLeast(value, 0, false, number);
      if (ok) parsed.maxDepth = number;
    } else if (key == "max_time") {
      ok = parseAtLeast(value, 0, false, number);
      if (ok) parsed.maxTime = number;
    } else if (key == "capture_radius") {
      ok = parseAtLeast(value, 0, true, number);
      if (ok) parsed.captureRadius = number;
    } else if (key == "slip_radius") {
      ok = parseAtLeast(value, 0, true, number);
      if (ok) parsed.slipRadius = number;
    } else if (key.empty()) {
      ok = false;
    }
    if (!ok) {
      why = "bad value in \"" + pair + "\"";
      return false;
    }
  }
  update = std::move(parsed);
  return true;
}

}  // namespace helmlite
