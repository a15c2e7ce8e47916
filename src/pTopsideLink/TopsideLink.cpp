// The surface link's life cycle: settings, listeners, its input table and mail dispatch, and the
// step (telemetry, then the console server). The mail handlers are in Telemetry.cpp.
#include "TopsideLink.h"

#include <iostream>
#include <vector>

#include "SocketIo.h"
#include "VehicleAddress.h"

TopsideLink::TopsideLink(topsidelink::Endpoints endpoints_, topsidelink::Timeouts timeouts_)
    : downloads(timeouts_.downloads), endpoints(endpoints_), timeouts(timeouts_) {}

TopsideLink::~TopsideLink() = default;

void TopsideLink::readSettings() {
  m_MissionReader.GetValue("VehicleName", vehicleName);
  // Cleared before reading, so a missing PlanConfigPath leaves it empty, and storePlan then
  // refuses every plan.
  planConfigPath.clear();
  m_MissionReader.GetValue("PlanConfigPath", planConfigPath);

  std::string allow;
  // Without a ConsoleAllow setting, consoleAllow keeps the value it was constructed with; with
  // one, rejected entries are reported and skipped.
  if (m_MissionReader.GetValue("ConsoleAllow", allow)) {
    std::vector<std::string> rejected;
    consoleAllow = topsidelink::ConsoleAllowList::parse(allow, rejected);
    for (const std::string& entry : rejected)
      std::cerr << "ConsoleAllow: \"" << entry << "\" is not an IPv4 address or network; ignored"
                << std::endl;
  }
  std::cout << "Consoles accepted from " << consoleAllow.describe() << std::endl;

  std::string configured, source;
  m_MissionReader.GetValue("VehicleIP", configured);
  vehicleAddress = topsidelink::chooseVehicleAddress(configured, source);
  // A non-empty configured value that differs from the result means the setting was refused and
  // another source was used.
  if (!configured.empty() && vehicleAddress != configured)
    std::cerr << "VehicleIP \"" << configured << "\" is not an IPv4 address; ignored" << std::endl;
  std::cout << "Announcing the IMC server at " << vehicleAddress << " (from " << source << ")"
            << std::endl;
}

void TopsideLink::readDownloadFloorRate() {
  downloads.setFloorRate(settingnumber::readNumberKey(m_MissionReader, GetAppName(),
                                                      topsidelink::kDownloadFloorRateKey,
                                                      downloads.limits().floorBytesPerSecond));
}

bool TopsideLink::OnStartUp() {
  // Settings are read first, so the vehicle address and the allow list are set before the listener
  // exists.
  readSettings();
  readDownloadFloorRate();
  RegisterVariables();

  std::string error;
  // A listener that cannot bind, listen or become non-blocking stops start-up. An empty error text
  // is taken to mean the non-blocking step failed.
  if (!sock_tcp_receive.bind(endpoints.consolePort, Network::Address::Any, true, &error) ||
      !sock_tcp_receive.listen(5, &error) ||
      !socketio::setNonBlocking(sock_tcp_receive.getNativeHandle())) {
    std::cerr << "IMC server cannot listen on port " << endpoints.consolePort << ": "
              << (error.empty() ? "cannot make the listener non-blocking" : error) << std::endl;
    return false;
  }
  m_poll.add(sock_tcp_receive);

  downloads.open(endpoints.downloadPort);
  // Starting TimeLast now makes the first telemetryStep wait a full period before it sends.
  TimeLast = MOOS::Time();
  return true;
}

bool TopsideLink::OnConnectToServer() {
  // Subscriptions are made again on each connection to the bus server, as well as at start-up.
  RegisterVariables();
  return true;
}

// Every value is read whatever its kind: a number where a record is expected reads as an empty
// text, and the CPU temperature is taken in either form.
const mailtable::Table<TopsideLink>& TopsideLink::inputs() {
  // A function-local static builds the table once, on the first call, and every later subscribe
  // and dispatch uses that same table.
  static const mailtable::Table<TopsideLink> table{
      {bus::anyKind(bus::uDevice_monitor_fb), &TopsideLink::takeDeviceMonitor},
      {bus::anyKind(bus::uMission_task_fb), &TopsideLink::takeMissionTask},
      {bus::anyKind(bus::CPUTemperature), &TopsideLink::takeCpuTemperature},
  };
  return table;
}

void TopsideLink::RegisterVariables() {
  inputs().subscribe(*this);
}

bool TopsideLink::OnNewMail(MOOSMSG_LIST& NewMail) {
  // Each mail is offered to the table's dispatch, which calls the matching take method;
  // takenPostings is passed along with it.
  for (const CMOOSMsg& msg : NewMail) inputs().dispatch(*this, msg, takenPostings);
  return true;
}

bool TopsideLink::Iterate() {
  telemetryStep();
  // Telemetry runs first, so the console server's poll of kReceivePollSeconds comes after the
  // telemetry pause in the same iteration.
  tcpReceiveFromClient(recv_buf.data(), recv_buf.size(), topsidelink::kReceivePollSeconds);
  return true;
}

uint16_t TopsideLink::consolePort() const {
  return sock_tcp_receive.getLocalPort();
}

void TopsideLink::stampHeader(IMC::Message& message) {
  message.setSource(topsidelink::kHeaderSource);
  message.setSourceEntity(topsidelink::kHeaderSourceEntity);
  message.setDestination(topsidelink::kHeaderDestination);
  message.setDestinationEntity(topsidelink::kHeaderDestinationEntity);
  message.setTimeStamp(MOOS::Time());
}

bool TopsideLink::replyToConsoles(IMC::Message& reply, size_t& size) {
  stampHeader(reply);
  size = reply.getSerializationSize();
  const size_t length = IMC::Packet::serialize(reply, replyBuffer);
  // A zero length means the reply did not serialize; nothing is sent and the caller gets false.
  if (length == 0) return false;
  tcpSendToClient(replyBuffer.getBuffer(), length);
  return true;
}
