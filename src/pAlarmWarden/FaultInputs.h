// What the monitors read from the mail: fault codes as signed 32-bit numbers, the mission fault
// identifiers, and the battery level and fault bit masks of the device-monitor record.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>

#include "moos/MOOSMsg.h"

namespace alarmwarden {

// A code that is not a number, not finite, or whose whole part lies outside the signed 32-bit
// range reads as the lowest signed 32-bit value; others are truncated toward zero.
int32_t faultCodeOf(const CMOOSMsg& msg);
int32_t faultCodeOf(double value);

// The identifier a mission fault code is reported under: 1, 2 and 3 give 801 to 803, 11 gives
// 805, 12 to 14 give 806, every other code 9999.
int missionFaultId(int32_t code);

// The identifiers of the set bits of a mask, in ascending bit order: first_id + bit.
Json::Value maskFaultIds(uint32_t mask, int first_id);

// The five values the monitors take from a device-monitor record.
struct DeviceFaultValues {
  uint32_t batteryLevel = 0;
  uint32_t faultBattery = 0;
  uint32_t faultEmergencyBattery = 0;
  uint32_t faultLeakSensor = 0;
  uint32_t faultThrust = 0;
};

// Parses a device-monitor record and reads the five members as unsigned 32-bit numbers: absent
// or null gives 0, true 1 and false 0, a non-negative real is truncated. False, with the reason,
// when the text does not parse, is not an object, or a member is negative, above the unsigned
// 32-bit range, or not a number; `record` and `values` are then unchanged.
bool readDeviceFaultValues(const std::string& text, Json::Value& record, DeviceFaultValues& values,
                           std::string& reason);

}  // namespace alarmwarden
