// Arbitrary bytes for parseMessage: short inputs decode nothing, whole frames decode exactly
// the first 59 bytes, and the record built afterwards is always a JSON object.
#include <cstdlib>
#include <cstring>

#include "BoardFrames.h"
#include "HullLink.h"
#include "JsonText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HullLink app;
  const int length = size > 100000 ? 100000 : static_cast<int>(size);
  const AUVEmbedded before = app.embeddedInfoSnapshot();
  const int result = app.parseMessage(data, length);
  const AUVEmbedded after = app.embeddedInfoSnapshot();
  uint8_t again[kTelemetryFrameSize];
  if (length < static_cast<int>(kTelemetryFrameSize)) {
    uint8_t previous[kTelemetryFrameSize];
    boardframes::writeTelemetryFrame(before, previous);
    boardframes::writeTelemetryFrame(after, again);
    if (result != -1 || std::memcmp(previous, again, sizeof again) != 0) std::abort();
  } else {
    boardframes::writeTelemetryFrame(after, again);
    if (result != 0 || std::memcmp(data, again, sizeof again) != 0) std::abort();
  }
  Json::Value record;
  Json::Value parsed;
  if (!jsontext::parseJsonObject(app.convertEmbeddedFormat(record), parsed)) std::abort();
  return 0;
}
