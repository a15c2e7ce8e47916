/*
 * Builds the device-monitor JSON record from copies of the navigation state and the board's fault
 * fields. Most members are fixed zeros or constants. Yaw, the velocities and the positions come
 * from the state. North and east come from converting the current position into offsets from the
 * mission origin. The record is then written as text.
 */
#include "DeviceMonitorRecord.h"

#include <vector>

#include "Geodesy.h"
#include "JsonText.h"

namespace hulllink {

namespace {
// Fixed values of the members that no input of the board link feeds.
constexpr int kDriveMode = 255;
constexpr int kBatteryVoltage = 15;
constexpr int kBatteryLevel = 60;
constexpr int kBatteryTemp = 25;
constexpr int kIridium = 255;
constexpr int kThrowingLoadEnable = 255;
constexpr double kVelocityScale = 0.01;

// A real member's value; a zero is written as 0.0, never as -0.0.
double real(double value) {
  // Adding 0.0 turns -0.0 into +0.0 and leaves every other value unchanged, so no negative zero
  // reaches the text.
  return value + 0.0;
}
}  // namespace

std::string buildDeviceMonitorRecord(const EstimatedState& state, const AUVEmbedded& embedded,
                                     Json::Value& record) {
  record["driveMode"] = kDriveMode;
  record["height"] = 0;
  record["depth"] = 0;
  record["yaw"] = real(state.yaw);
  record["pitch"] = 0;
  record["roll"] = 0;
  // Each velocity is scaled by 0.01, so a north velocity of 150 is written as 1.5.
  record["insVX"] = real(kVelocityScale * state.linearVelocityNorth);
  record["insVY"] = real(kVelocityScale * state.linearVelocityEast);
  record["insVZ"] = real(kVelocityScale * state.linearVelocityDown);
  record["currentLon"] = real(state.currentLon);
  record["currentLat"] = real(state.currentLat);
  record["currentAltitude"] = 0;
  record["dvlVX"] = 0;
  record["dvlVY"] = 0;
  record["dvlVZ"] = 0;
  record["rpm"] = 0;
  record["lightEnable"] = 0;
  record["batteryVoltage"] = kBatteryVoltage;
  record["batteryLevel"] = kBatteryLevel;
  record["batteryTemp"] = kBatteryTemp;
  // The leak-sensor fault is stored as an unsigned integer, and the other three fault fields as
  // int.
  record["faultLeakSensor"] = Json::UInt(embedded.fault_leakSensor);
  record["faultBattery"] = static_cast<int>(embedded.fault_battery);
  record["faultEmergencyBattery"] = static_cast<int>(embedded.fault_emergencyBattery);
  record["faultThrust"] = static_cast<int>(embedded.fault_thrust);
  record["iridium"] = kIridium;
  record["throwingLoadEnable"] = kThrowingLoadEnable;
  record["dvlStatus"] = 0;

  const std::vector<double> origin{state.referenceLon, state.referenceLat, state.referenceAltitude};
  // The current position is converted at altitude 0 against the origin's own altitude. Only the
  // first two outputs are used, so the down offset is discarded.
  const std::vector<double> position{state.currentLon, state.currentLat, 0.0};
  std::vector<double> ned{0.0, 0.0, 0.0};
  geodesy::ConvertLLAToNED(origin, position, ned);
  record["north"] = real(ned[0]);
  record["east"] = real(ned[1]);
  record["referenceLon"] = real(state.referenceLon);
  record["referenceLat"] = real(state.referenceLat);
  record["referenceAltitude"] = real(state.referenceAltitude);
  return jsontext::writeJsonText(record);
}

}  // namespace hulllink
