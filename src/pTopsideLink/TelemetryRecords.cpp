/*
 * Turns the bus's JSON records into the state the link holds, and that state into IMC telemetry
 * fields. readDeviceMonitorRecord and readCpuTemperature update the EstimatedState and
 * DeviceStatus that are kept between steps. fillTaskState, fillEstimatedState and servicesText
 * read from that state, or from the raw task feedback, when telemetry is built. Both record
 * readers write their outputs only once everything has read.
 */
#include "TelemetryRecords.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "Angles.h"
#include "EntityParameterText.h"
#include "JsonReadings.h"
#include "JsonText.h"

namespace topsidelink {

namespace {

// An unsigned member: absent gives 0; a number from 0 to 2^32 - 1 (reals truncated).
bool readUnsigned(const Json::Value& record, const char* name, uint32_t& out) {
  double number = 0;
  if (!jsontext::readNumberMember(record, name, number)) return false;
  // !(number >= 0) also rejects NaN, and 2^32 itself is out of range. Example: 3.9 reads as 3, and
  // -0.5 fails.
  if (!(number >= 0) || number >= 4294967296.0) return false;
  out = static_cast<uint32_t>(number);
  return true;
}

bool readFloat(const Json::Value& record, const char* name, float& out) {
  return jsontext::readFloatMember(record, name, out);
}

// Task status of the feedback record to PlanControlState state and VehicleState op_mode.
void mapTaskStatus(int status, uint8_t& planState, uint8_t& opMode) {
  // Status 4, any other unlisted value, and the -1 of an absent state all give 0 for both fields.
  switch (status) {
    case 0:  // fault
      planState = IMC::PlanControlState::PCS_BLOCKED;
      opMode = IMC::VehicleState::VS_ERROR;
      break;
    case 1:  // idle
      planState = IMC::PlanControlState::PCS_READY;
      opMode = IMC::VehicleState::VS_SERVICE;
      break;
    case 2:  // manual
      planState = IMC::PlanControlState::PCS_BLOCKED;
      opMode = IMC::VehicleState::VS_EXTERNAL;
      break;
    case 3:  // running
      planState = IMC::PlanControlState::PCS_EXECUTING;
      opMode = IMC::VehicleState::VS_MANEUVER;
      break;
    case 5:  // configuring
      planState = IMC::PlanControlState::PCS_INITIALIZING;
      opMode = IMC::VehicleState::VS_SERVICE;
      break;
    default:
      planState = 0;
      opMode = 0;
      break;
  }
}

}  // namespace

bool readDeviceMonitorRecord(const std::string& text, EstimatedState& state, DeviceStatus& device) {
  Json::Value record;
  if (!jsontext::parseJsonObject(text, record)) return false;
  // Values are read into fresh locals and copied out only when every member reads, so one bad
  // member leaves the held state untouched.
  EstimatedState s;
  DeviceStatus d = device;  // the controller temperature comes from elsewhere
  int rpm = 0;
  const bool ok =
      readFloat(record, "referenceLon", s.referenceLon) &&
      readFloat(record, "referenceLat", s.referenceLat) &&
      readFloat(record, "referenceAltitude", s.referenceAltitude) &&
      readFloat(record, "currentLon", s.currentLon) &&
      readFloat(record, "currentLat", s.currentLat) &&
      readFloat(record, "currentAltitude", s.currentAltitude) &&
      readFloat(record, "north", s.offsetNorth) && readFloat(record, "east", s.offsetEast) &&
      readFloat(record, "depth", s.depth) && readFloat(record, "roll", s.roll) &&
      readFloat(record, "pitch", s.pitch) && readFloat(record, "yaw", s.yaw) &&
      readFloat(record, "dvlVX", s.linearVelocityNorth) &&
      readFloat(record, "dvlVY", s.linearVelocityEast) &&
      readFloat(record, "dvlVZ", s.linearVelocityDown) && readFloat(record, "height", s.height) &&
      readUnsigned(record, "batteryVoltage", d.batteryVoltage) &&
      readUnsigned(record, "batteryLevel", d.batteryLevel) &&
      readFloat(record, "batteryTemp", d.batteryTemp) &&
      jsontext::readIntMember(record, "rpm", rpm) &&
      readUnsigned(record, "lightEnable", d.lightEnable) &&
      readUnsigned(record, "throwingLoadEnable", d.throwingLoadEnable) &&
      readUnsigned(record, "dvlStatus", d.dvlStatus);
  if (!ok) return false;
  // No down member is read; the down offset is taken as the depth.
  s.offsetDown = s.depth;
  d.thrustRpm = rpm;
  state = s;
  device = d;
  return true;
}

bool readCpuTemperature(bool isNumber, double number, const std::string& text, double& value) {
  if (isNumber) {
    if (!std::isfinite(number)) return false;
    value = number;
    return true;
  }
  // Only the exact text "Failed" keeps the previous temperature. Any other text sets a value,
  // which is 0 when the text does not begin with a finite number.
  if (text == "Failed") return false;
  double leading = 0;
  value = leadingNumber(text, leading) && std::isfinite(leading) ? leading : 0;
  return true;
}

void fillTaskState(const std::string& feedback, IMC::PlanControlState& plan,
                   IMC::VehicleState& vehicle) {
  // Empty feedback sets READY and the fixed placeholders but not op_mode, which keeps whatever
  // value the caller built.
  if (feedback.empty()) {
    plan.state = IMC::PlanControlState::PCS_READY;
    plan.plan_eta = -1;
    plan.plan_progress = -1.0f;
    plan.man_type = 450;
    plan.man_eta = -1;
    vehicle.maneuver_type = 65535;
    vehicle.maneuver_stime = -1.0;
    vehicle.maneuver_eta = 65535;
    vehicle.last_error_time = -1.0;
    return;
  }
  Json::Value record;
  std::string taskName, destName;
  uint32_t errorCode = 0;
  int status = -1;  // absent: a status of no known meaning
  if (!jsontext::parseJsonObject(feedback, record) ||
      !jsontext::readAsString(jsontext::memberOf(record, "taskName"), taskName) ||
      !jsontext::readAsString(jsontext::memberOf(record, "destName"), destName) ||
      !readUnsigned(record, "errorCode", errorCode))
    return;
  // A state member that is present but not an int rejects the whole record; an absent or null one
  // leaves status at -1.
  if (!jsontext::memberOf(record, "state").isNull() &&
      !jsontext::readIntMember(record, "state", status))
    return;
  mapTaskStatus(status, plan.state, vehicle.op_mode);
  plan.plan_id = taskName;
  plan.plan_eta = -1;
  plan.plan_progress = -1.0f;
  plan.man_id = destName;
  plan.man_type = 450;
  plan.man_eta = -1;
  // Only the low 8 bits of errorCode fit last_outcome: 0x1234 becomes 0x34.
  plan.last_outcome = static_cast<uint8_t>(errorCode & 0xFF);
  vehicle.maneuver_type = 65535;
  vehicle.maneuver_stime = -1.0;
  vehicle.maneuver_eta = 65535;
  vehicle.last_error_time = -1.0;
}

double headingToPsi(double yawDegrees) {
  const double r = angles::radiansFromDegrees(yawDegrees);
  // Example: 90 degrees gives 1.571 rad unchanged, and 270 degrees gives 4.712 - 6.283 = -1.571
  // rad. -10 or 400 degrees give 0.
  if (r >= 0 && r <= angles::kPi) return r;
  if (r > angles::kPi && r <= 2 * angles::kPi) return r - 2 * angles::kPi;
  return 0;
}

void fillEstimatedState(const EstimatedState& state, IMC::EstimatedState& message) {
  message.lat = angles::radiansFromDegrees(state.currentLat);
  message.lon = angles::radiansFromDegrees(state.currentLon);
  message.height = state.height;
  message.depth = state.depth;
  // Roll and pitch are copied as stored, with no degree conversion, unlike lat, lon and psi.
  message.phi = state.roll;
  message.theta = state.pitch;
  message.psi = static_cast<float>(headingToPsi(state.yaw));
  message.vx = state.linearVelocityNorth;
  message.vy = state.linearVelocityEast;
  message.vz = state.linearVelocityDown;
}

std::string servicesText(const std::string& vehicleAddress, uint16_t consolePort) {
  // The TCP endpoint is built from the chosen vehicle address and the port the listener actually
  // holds.
  return "dune://0.0.0.0/version/2022.04.0;imc+info://0.0.0.0/version/5.4.30-8be592a;"
         "imc+tcp://" +
         vehicleAddress + ":" + std::to_string(consolePort) + "/";
}

template <typename Number>
std::string numberText(Number value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The template is defined only in this file, so numberText links for these four types only.
template std::string numberText<uint32_t>(uint32_t);
template std::string numberText<int32_t>(int32_t);
template std::string numberText<float>(float);
template std::string numberText<double>(double);

}  // namespace topsidelink
