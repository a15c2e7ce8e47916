// Any text on an update variable is read without a crash, and a text that reads leaves only
// finite numbers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "HelmUpdates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  helmlite::HelmUpdate update;
  std::string why;
  if (!helmlite::parseHelmUpdate(text, update, why)) return 0;
  if (update.route) {
    for (const helmlite::LocalPoint& point : *update.route)
      if (!std::isfinite(point.north) || !std::isfinite(point.east)) std::abort();
  }
  if (update.speed && !(*update.speed >= 0)) std::abort();
  return 0;
}
