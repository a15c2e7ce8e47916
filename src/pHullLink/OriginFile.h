// The mission origin file: a JSON object with LongOrigin, LatOrigin, AltOrigin (reals) and
// TaskName (text), plus whatever other members it already held.
#pragma once

#include <string>

namespace hulllink {

struct MissionOrigin {
  float lon = 0;  // degrees
  float lat = 0;  // degrees
  float alt = 0;  // metres
};

// True for a position: latitude within +-90 and longitude within +-180 degrees, an altitude
// that is finite in single precision.
bool isValidOrigin(double lon, double lat, double alt);

// Reads the three origin members; false when the file is missing or unreadable, is not an
// object, lacks one of them, holds one that is not a number, or holds no valid position.
bool readOriginFile(const std::string& path, MissionOrigin& origin);

// Rewrites the file with the origin (widened to double) and the task name, keeping its other
// members (an unreadable or non-object file starts from an empty object), by a crash-safe
// replacement (see AtomicFile.h).
// False when it could not be written; the old file is then left as it was.
bool writeOriginFile(const std::string& path, const MissionOrigin& origin,
                     const std::string& taskName);

}  // namespace hulllink
