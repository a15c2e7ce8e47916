/*
 * Turns mail values into signed 32-bit fault codes and maps codes and bit masks to fault
 * identifiers. It also checks the device-monitor record that takeDeviceMonitor passes in.
 * MissionFaultMonitor uses missionFaultId, and runMaskMonitor uses maskFaultIds.
 */
#include "FaultInputs.h"

#include <limits>

#include "JsonReadings.h"
#include "JsonText.h"

namespace alarmwarden {
namespace {

// An unreadable code becomes this value. It is not 0, so the mission monitor records it as
// identifier 9999, while the motion monitor, which ignores negative codes, writes nothing.
constexpr int32_t kNoCode = std::numeric_limits<int32_t>::min();
// Open bounds of the reals whose whole part fits a signed 32-bit number.
constexpr double kBelowLowestCode = -2147483649.0;
constexpr double kAboveHighestCode = 2147483648.0;

// One member as an unsigned 32-bit number (the library's asUInt); false when it cannot be one.
bool readMaskMember(const Json::Value& record, const char* name, uint32_t& out) {
  unsigned value = 0;
  if (!jsontext::readAsUInt(jsontext::memberOf(record, name), value)) return false;
  out = value;
  return true;
}

}  // namespace

int32_t faultCodeOf(double value) {
  // The negated test also catches NaN, which fails both comparisons. For example, 3.9 gives 3,
  // -0.5 gives 0, and 2147483648.0 gives kNoCode.
  if (!(value > kBelowLowestCode && value < kAboveHighestCode)) return kNoCode;
  return static_cast<int32_t>(value);
}

int32_t faultCodeOf(const CMOOSMsg& msg) {
  // A text message has no double, so it reads as kNoCode.
  return msg.IsDouble() ? faultCodeOf(msg.GetDouble()) : kNoCode;
}

int missionFaultId(int32_t code) {
  switch (code) {
    case 1:
      return 801;
    case 2:
      return 802;
    case 3:
      return 803;
    case 11:
      return 805;
    case 12:
    case 13:
    case 14:
      return 806;
    default:
      return 9999;
  }
}

Json::Value maskFaultIds(uint32_t mask, int first_id) {
  Json::Value ids(Json::arrayValue);
  // For example, mask 5 (bits 0 and 2) with first_id 501 gives [501, 503].
  for (int bit = 0; bit < 32; ++bit) {
    if ((mask >> bit) & 1u) ids.append(first_id + bit);
  }
  return ids;
}

bool readDeviceFaultValues(const std::string& text, Json::Value& record, DeviceFaultValues& values,
                           std::string& reason) {
  Json::Value parsed;
  if (!jsontext::parseJson(text, parsed, &reason)) return false;
  if (!parsed.isObject()) {
    reason = "the record is not a JSON object";
    return false;
  }
  struct Member {
    const char* name;
    uint32_t DeviceFaultValues::*field;
  };
  static const Member kMembers[] = {
      {"batteryLevel", &DeviceFaultValues::batteryLevel},
      {"faultBattery", &DeviceFaultValues::faultBattery},
      {"faultEmergencyBattery", &DeviceFaultValues::faultEmergencyBattery},
      {"faultLeakSensor", &DeviceFaultValues::faultLeakSensor},
      {"faultThrust", &DeviceFaultValues::faultThrust},
  };
  // Reading into a local copy means a bad later member leaves values unchanged. The record is
  // swapped in only after all five members have been read.
  DeviceFaultValues read;
  for (const Member& member : kMembers) {
    if (!readMaskMember(parsed, member.name, read.*member.field)) {
      reason = std::string("member ") + member.name + " is not an unsigned 32-bit number";
      return false;
    }
  }
  values = read;
  record.swap(parsed);
  return true;
}

}  // namespace alarmwarden
