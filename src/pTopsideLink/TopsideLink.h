// The surface link: the vehicle's IMC server for operators' consoles (TCP port 8000). It stores,
// lists, starts and stops plans, passes manual-driving commands and entity-parameter settings
// to the bus, logs every request as a client-command record, lists, streams (raw, on
// 127.0.0.1:8002) and deletes log files, and sends the vehicle's state as IMC telemetry by UDP
// to the local host, port 6001, at most twice a second.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "ConsoleAllowList.h"
#include "DownloadService.h"
#include "EstimatedState.h"
#include "MailTable.h"
#include "TelemetryRecords.h"
#include "dune/DUNE.h"
#include "moos/MOOSApp.h"

namespace topsidelink {

// Where the program listens and sends. Fixed in production; tests pass port 0 for listeners
// of their own and read the bound ports back.
struct Endpoints {
  uint16_t consolePort = 8000;   // IMC server, every interface
  uint16_t downloadPort = 8002;  // raw downloads, local host only
  std::string telemetryHost = "127.0.0.1";
  uint16_t telemetryPort = 6001;
};

constexpr size_t kMaxConsoles = 32;
constexpr double kConsoleSocketTimeout = 5.0;  // seconds, for keep-alive reads and each write
constexpr size_t kReceiveBufferSize = 2048;    // bytes of one read from one console
constexpr double kReceivePollSeconds = 0.005;
constexpr double kTelemetryPeriod = 0.5;  // seconds between two sends of the telemetry set

// How long the program waits for a peer that stops reading. Tests shorten them.
struct Timeouts {
  // A console's keep-alive reads and each reply written to it; a reply that cannot be written
  // within it closes the console.
  double consoleSeconds = kConsoleSocketTimeout;
  DownloadLimits downloads;
};

// IMC header of every message the program sends.
constexpr uint16_t kHeaderSource = 20;
constexpr uint8_t kHeaderSourceEntity = 62;
constexpr uint16_t kHeaderDestination = 0;
constexpr uint8_t kHeaderDestinationEntity = 255;

}  // namespace topsidelink

class TopsideLink : public CMOOSApp {
 public:
  // One connected console.
  struct Client {
    std::unique_ptr<Network::TCPSocket> socket;  // null once the console has failed
    Network::Address address;
    uint16_t port = 0;
    IMC::Parser parser;
  };
  using ClientList = std::list<Client>;

  explicit TopsideLink(topsidelink::Endpoints endpoints = topsidelink::Endpoints(),
                       topsidelink::Timeouts timeouts = topsidelink::Timeouts());
  ~TopsideLink() override;

  bool Iterate() override;
  bool OnNewMail(MOOSMSG_LIST& NewMail) override;
  bool OnStartUp() override;
  bool OnConnectToServer() override;

  // The bus inputs: the subscriptions, in this order, and the handler of each.
  static const mailtable::Table<TopsideLink>& inputs();
  // The postings of command rows taken so far, so that each is carried out once.
  mailtable::TakenPostings takenPostings;
  void RegisterVariables();
  // The global settings read at start-up: VehicleName, PlanConfigPath, ConsoleAllow,
  // VehicleIP.
  void readSettings();
  // The block key DownloadFloorRate, read before the download listener opens; a value that is
  // no rate keeps the default, with one line on standard error.
  void readDownloadFloorRate();

  // Telemetry step: builds the telemetry set, waits for its turn (at most 0.5 s) and sends it.
  void telemetryStep();
  // One message as one datagram; false (with one trace line) when it could not be sent.
  bool udpSendToServer(IMC::Message& message, const std::string& address, uint16_t port);
  // Appends the six EntityParameters messages of the device values; returns 0.
  int retrieveEntityStatus(IMC::MsgList& list);
  // Appends one parameter whose value is the number as text; returns 0.
  template <typename Number>
  int getEntityStatus(IMC::EntityParameters& entity, const std::string& name, Number value);

  // Receive step: one poll, at most one accept, one read per ready console. Consoles that
  // failed during the step are removed at its end.
  void tcpReceiveFromClient(uint8_t* buffer, size_t capacity, double timeoutSeconds);
  void acceptNewClient();
  void handleClients(uint8_t* buffer, size_t capacity);
  // Dispatches one received message to its handler; other messages are ignored.
  void processMessage(const IMC::Message& message);
  // Writes one packet to every console; a console whose write fails is closed.
  void tcpSendToClient(const uint8_t* bytes, size_t length);
  // Takes the console's socket out of the poll set and deletes it, with one line naming the
  // console and the error; the console itself leaves the list at the end of the receive step.
  void closeConnection(Client& client, const std::string& error);

  // Handlers of console requests.
  void handlePlanDB(const IMC::PlanDB& request);
  void handleSetEntityParameters(const IMC::SetEntityParameters& request);
  void handlePlanControl(const IMC::PlanControl& request);
  void handleVehicleCommand(const IMC::VehicleCommand& request);
  void handleRemoteActions(const IMC::RemoteActions& request);
  void handleLogBookControl(const IMC::LogBookControl& request);

  // Views for tests and diagnostics.
  uint16_t consolePort() const;
  uint16_t downloadPort() const { return downloads.localPort(); }
  size_t consoleCount() const { return m_clients.size(); }
  const std::string& planStorePath() const { return planConfigPath; }
  const std::string& announcedAddress() const { return vehicleAddress; }
  const topsidelink::DownloadService& downloadService() const { return downloads; }

 private:
  void planSet(const std::string& info);
  void planGetState();
  // Mail handlers (each takes either kind of posting, as the values are read whatever their
  // kind): the device-monitor record, the task feedback record, the CPU temperature.
  bool takeDeviceMonitor(const CMOOSMsg& msg);
  bool takeMissionTask(const CMOOSMsg& msg);
  bool takeCpuTemperature(const CMOOSMsg& msg);
  // Log-book requests below the tree root (LogDir with its final "/").
  void logBookList(const std::string& root, const std::string& context);
  void logBookRetrieve(const std::string& root, const std::string& text);
  void logBookDelete(const std::string& root, const std::string& text, const std::string& context);
  // Replies with a LogBookControl REPLY of one entry; text "null" when it would not fit.
  void replyLogBook(const std::string& context, const std::string& text);
  // Gives the message the program's IMC header and the current time.
  static void stampHeader(IMC::Message& message);
  // Sends a reply to every console; false when it does not fit one packet (nothing is sent),
  // with its size in `size`.
  bool replyToConsoles(IMC::Message& reply, size_t& size);
  void removeFailedClients();

  std::array<uint8_t, topsidelink::kReceiveBufferSize> recv_buf{};
  Network::UDPSocket sock_udp_send;
  Network::TCPSocket sock_tcp_receive;
  topsidelink::DownloadService downloads;
  IO::Poll m_poll;
  std::string planConfigPath;
  EstimatedState estimatedState;
  topsidelink::DeviceStatus deviceStatus;
  ClientList m_clients;
  double TimeLast = 0;              // platform time of the last telemetry send
  int sendCount = 0;                // sends since the last Announce (one goes out every second)
  std::string missionStatusString;  // the last task feedback record, as posted
  std::string vehicleName;
  std::string vehicleAddress = "127.0.0.1";

  topsidelink::Endpoints endpoints;
  topsidelink::Timeouts timeouts;
  topsidelink::ConsoleAllowList consoleAllow;
  Utils::ByteBuffer replyBuffer{128};
};
