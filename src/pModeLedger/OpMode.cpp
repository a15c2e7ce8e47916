/*
 * Turns the flag and the task status into an optional mode number, and turns that into the posted
 * JSON record.
 */
#include "OpMode.h"

#include <cmath>

#include "JsonText.h"

namespace modeledger {

namespace {
constexpr double kFlagTolerance = 1e-6;
constexpr double kStatusFault = 0;
constexpr double kStatusUnrun = 1;
constexpr double kStatusRun = 3;
}  // namespace

std::optional<int> decideOpMode(const OpModeLists& modes, double manualState, double missionState) {
  // A flag of 1 wins over any status; 0.9999995 counts as 1.
  if (std::fabs(manualState - 1.0) < kFlagTolerance) return modes.external;
  // A flag such as 0.5 gives no mode, and so does NaN, because the test is negated.
  if (!(std::fabs(manualState) < kFlagTolerance)) return std::nullopt;
  if (missionState == kStatusFault) return modes.error;
  if (missionState == kStatusUnrun) return modes.service;
  if (missionState == kStatusRun) return modes.maneuver;
  return std::nullopt;
}

std::string opModeRecord(const std::optional<int>& mode) {
  // With no mode, the value stays null.
  Json::Value record;  // null
  if (mode) record["opMode"] = *mode;
  return jsontext::writeJsonText(record);
}

}  // namespace modeledger
