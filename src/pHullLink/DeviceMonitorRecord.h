// The device-monitor record (uDevice_monitor_fb): 32 members from the navigation state, the
// fault fields of the telemetry image and the mission origin.
#pragma once

#include <json/json.h>

#include <string>

#include "BoardFrames.h"
#include "EstimatedState.h"

namespace hulllink {

// Fills `record` (expected empty) and returns its JSON text, with no final line break. `north`
// and `east` are the vehicle's current position (currentLon, currentLat, altitude 0) as offsets
// from the mission origin.
std::string buildDeviceMonitorRecord(const EstimatedState& state, const AUVEmbedded& embedded,
                                     Json::Value& record);

}  // namespace hulllink
