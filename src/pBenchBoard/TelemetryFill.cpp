/*
 * Builds one telemetry frame from the scaled vehicle record. Motion fields are cut to whole
 * numbers in the frame's integer widths, and the DVL velocities copy the INS ones. Battery, fault
 * and status fields carry fixed values.
 */
#include "TelemetryFill.h"

namespace benchboard {

namespace {
// Fixed values of the emulated board.
constexpr uint8_t kReportedSize = 51;
constexpr uint8_t kDriveModeNormal = 0xFF;
constexpr double kHeightReference = 150.0;  // cm above the bottom at depth 0
constexpr double kMicroDegrees = 1000000.0;
constexpr double kCentimetres = 100.0;
constexpr uint8_t kLightOn = 1;
constexpr uint16_t kBatteryVoltage = 1024;
constexpr uint8_t kBatteryLevel = 60;
constexpr uint16_t kBatteryTemperature = 213;
constexpr uint32_t kLeakSensorMask = 128;
constexpr uint8_t kBatteryMask = 46;
constexpr uint8_t kEmergencyBatteryMask = 170;
constexpr uint8_t kThrustMask = 118;
constexpr uint8_t kStateUnknown = 0xFF;
constexpr uint8_t kFixedCrc = 0xFF;  // the board computes no check byte
}  // namespace

AUVEmbedded makeTelemetry(const uuv& state, unsigned step_count) {
  AUVEmbedded frame;
  frame.header = kTelemetryHeader;
  // The step count wraps: step 65537 gives counter 1.
  frame.count = static_cast<uint16_t>(step_count);
  frame.size = kReportedSize;
  frame.drive_mode = kDriveModeNormal;
  // Height is the reference minus depth: z 40 cm gives 110, while z 200 gives -50, which wraps to
  // 65486 in the unsigned field.
  frame.height = wholeLowBits<uint16_t>(kHeightReference - state.z);
  frame.depth = wholeLowBits<uint16_t>(state.z);
  // Yaw 359.99 deg arrives as 35999 and fits uint16; a negative yaw such as -10 deg (-1000) wraps
  // to 64536.
  frame.yaw = wholeLowBits<uint16_t>(state.yaw);
  frame.pitch = wholeLowBits<int16_t>(state.pitch);
  frame.roll = wholeLowBits<int16_t>(state.roll);
  frame.ins_vx = wholeLowBits<int16_t>(state.u);
  frame.ins_vy = wholeLowBits<int16_t>(state.v);
  frame.ins_vz = wholeLowBits<int16_t>(state.w);
  // Degrees become whole micro-degrees: 43.8253 gives 43825300, and 180 degrees still fits in
  // int32.
  frame.lon = wholeLowBits<int32_t>(kMicroDegrees * state.lon);
  frame.lat = wholeLowBits<int32_t>(kMicroDegrees * state.lat);
  // Metres become centimetres; above 327.67 m the int16 wraps.
  frame.alt = wholeLowBits<int16_t>(kCentimetres * state.alt);
  frame.dvl_vx = frame.ins_vx;
  frame.dvl_vy = frame.ins_vy;
  frame.dvl_vz = frame.ins_vz;
  // scaleState leaves thrust at 0, so for its records rpm is 0.
  frame.rpm = wholeLowBits<int16_t>(state.thrust);
  frame.light_enable = kLightOn;
  frame.battery_voltage = kBatteryVoltage;
  frame.battery_level = kBatteryLevel;
  frame.battery_temp = kBatteryTemperature;
  frame.fault_leakSensor = kLeakSensorMask;
  frame.fault_battery = kBatteryMask;
  frame.fault_emergencyBattery = kEmergencyBatteryMask;
  frame.fault_thrust = kThrustMask;
  frame.iridium = kStateUnknown;
  frame.throwing_load = kStateUnknown;
  frame.dvl_status = 0;
  frame.crc = kFixedCrc;
  frame.footer = kTelemetryFooter;
  return frame;
}

}  // namespace benchboard
