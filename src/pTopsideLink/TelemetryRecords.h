// The vehicle's latest navigation and device values as the surface link holds them, how they
// are taken from the bus records, and how they become the IMC telemetry set.
#pragma once

#include <cstdint>
#include <string>

#include "EstimatedState.h"
#include "dune/DUNE.h"

namespace topsidelink {

struct DeviceStatus {
  uint32_t batteryVoltage = 0;
  uint32_t batteryLevel = 0;
  float batteryTemp = 0;
  double controllerTemp = 0;  // CPU temperature, degrees Celsius
  int32_t thrustRpm = 0;
  uint32_t lightEnable = 0;
  uint32_t throwingLoadEnable = 0;
  uint32_t dvlStatus = 0;
};

// Takes the values of a device-monitor record. The record is checked whole first: when it is
// not a JSON object, or a member read here is not a number its field can hold, nothing
// changes and the result is false. Absent members give 0; members not read are not looked at.
bool readDeviceMonitorRecord(const std::string& text, EstimatedState& state, DeviceStatus& device);

// The new controller temperature from a CPUTemperature mail: its number, the leading number of
// its text (0 without one), or, for "Failed" or a number that is not finite, no change.
bool readCpuTemperature(bool isNumber, double number, const std::string& text, double& value);

// Fills PlanControlState and VehicleState from the last task feedback text: an empty text
// (none received yet), a record, or a text that does not read as one (both stay as built).
void fillTaskState(const std::string& feedback, IMC::PlanControlState& plan,
                   IMC::VehicleState& vehicle);

// The heading in degrees as IMC psi in radians: [0, 180] as it is, (180, 360] less a turn,
// anything else 0. Computed in double, so that 180 stays π.
double headingToPsi(double yawDegrees);

void fillEstimatedState(const EstimatedState& state, IMC::EstimatedState& message);

// The Announce's services: DUNE version, IMC version, and the IMC TCP endpoint.
std::string servicesText(const std::string& vehicleAddress, uint16_t consolePort);

// A number as a text stream with default settings writes it (%g with six digits for floats).
template <typename Number>
std::string numberText(Number value);

}  // namespace topsidelink
