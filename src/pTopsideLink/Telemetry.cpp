// The telemetry step and the mail that feeds it: the vehicle's state goes to the local
// listener on UDP port 6001 as Announce (every second send), PlanControlState, MsgList,
// EstimatedState and VehicleState, at most every 0.5 s.
#include <algorithm>

#include "Angles.h"

#include "TopsideLink.h"

bool TopsideLink::takeDeviceMonitor(const CMOOSMsg& msg) {
  // The parse result is dropped. A record that does not read leaves both structures as they were,
  // and the mail still counts as handled.
  topsidelink::readDeviceMonitorRecord(msg.GetString(), estimatedState, deviceStatus);
  return true;
}

bool TopsideLink::takeMissionTask(const CMOOSMsg& msg) {
  // Kept as raw text; fillTaskState parses it afresh on every telemetry step.
  missionStatusString = msg.GetString();
  return true;
}

bool TopsideLink::takeCpuTemperature(const CMOOSMsg& msg) {
  topsidelink::readCpuTemperature(msg.IsDouble(), msg.GetDouble(), msg.GetString(),
                                  deviceStatus.controllerTemp);
  return true;
}

void TopsideLink::telemetryStep() {
  IMC::Announce announce;
  IMC::PlanControlState planState;
  IMC::VehicleState vehicleState;
  stampHeader(announce);
  stampHeader(planState);
  stampHeader(vehicleState);
  announce.sys_name = vehicleName;
  announce.sys_type = IMC::SYSTEMTYPE_UUV;
  announce.owner = 0;
  announce.lat = angles::radiansFromDegrees(estimatedState.currentLat);
  announce.lon = angles::radiansFromDegrees(estimatedState.currentLon);
  announce.height = estimatedState.depth;
  announce.services = topsidelink::servicesText(vehicleAddress, consolePort());
  topsidelink::fillTaskState(missionStatusString, planState, vehicleState);

  IMC::MsgList list;
  stampHeader(list);
  retrieveEntityStatus(list);
  IMC::EstimatedState state;
  stampHeader(state);
  topsidelink::fillEstimatedState(estimatedState, state);

  // Whatever the clock does (it may be set back), one step waits at most one period.
  const double wait = TimeLast + topsidelink::kTelemetryPeriod - MOOS::Time();
  // Example with a 0.5 s period: last send at 10.0 and now 10.2 give a wait of 0.3 s, so 300 ms.
  // If the clock went back to 9.0, the 1.5 s wait is clamped to 500 ms. A late step gives 0 and
  // does not pause.
  const int ms =
      static_cast<int>(1000 * std::min(std::max(wait, 0.0), topsidelink::kTelemetryPeriod));
  if (ms > 0) MOOS::Pause(ms);

  // sendCount only ever holds 0 or 1, so Announce goes out on every second step and the other four
  // messages go out on every step.
  if (++sendCount % 2 == 0) {
    udpSendToServer(announce, endpoints.telemetryHost, endpoints.telemetryPort);
    sendCount = 0;
  }
  for (IMC::Message* message :
       std::initializer_list<IMC::Message*>{&planState, &list, &state, &vehicleState})
    udpSendToServer(*message, endpoints.telemetryHost, endpoints.telemetryPort);
  // Taken after sending, so the next step's wait is measured from the end of this one.
  TimeLast = MOOS::Time();
}

bool TopsideLink::udpSendToServer(IMC::Message& message, const std::string& address,
                                  uint16_t port) {
  Utils::ByteBuffer buffer(128);
  std::string error;
  // A zero length is a serialization failure. It and a failed or empty write each print one trace
  // line naming the message and its destination.
  const size_t length = IMC::Packet::serialize(message, buffer, &error);
  if (length == 0 || sock_udp_send.write(buffer.getBuffer(), length, Network::Address(address),
                                         port, &error) <= 0) {
    MOOSTrace("ERROR sending %s to %s:%d: %s\n", message.getName(), address.c_str(), port,
              error.c_str());
    return false;
  }
  return true;
}

template <typename Number>
int TopsideLink::getEntityStatus(IMC::EntityParameters& entity, const std::string& name,
                                 Number value) {
  IMC::EntityParameter parameter;
  parameter.name = name;
  parameter.value = topsidelink::numberText(value);
  entity.params.push_back(parameter);
  return 0;
}

int TopsideLink::retrieveEntityStatus(IMC::MsgList& list) {
  const topsidelink::DeviceStatus& d = deviceStatus;
  IMC::EntityParameters entity;
  entity.name = "Battery";
  getEntityStatus(entity, "Voltage", d.batteryVoltage);
  getEntityStatus(entity, "FuelLevel", d.batteryLevel);
  getEntityStatus(entity, "Temp", d.batteryTemp);
  list.msgs.push_back(entity);

  // The lambda's auto parameter keeps each field's own type, so numberText is called for uint32_t,
  // int32_t or double, all of which are explicitly instantiated.
  const auto single = [&](const char* entityName, const char* parameter, auto value) {
    IMC::EntityParameters one;
    one.name = entityName;
    getEntityStatus(one, parameter, value);
    list.msgs.push_back(one);
  };
  // With the battery entity this gives six entities in the list, five of them with a single
  // parameter.
  single("Controller", "Temp", d.controllerTemp);
  single("Thrust", "Rpm", d.thrustRpm);
  single("DVL", "Status", d.dvlStatus);
  single("IndicatorLight", "Status", d.lightEnable);
  single("ThrowingLoad", "Status", d.throwingLoadEnable);
  return 0;
}
