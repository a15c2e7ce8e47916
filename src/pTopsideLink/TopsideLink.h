// The surface link: the vehicle's IMC server for operators' consoles (TCP port 8000). It stores,
// lists, starts and stops plans, passes manual-driving commands and entity-parameter settings
// to the bus, logs every request as a client-command record, and offers a raw download
// listener on the local host (port 8002).
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "ConsoleAllowList.h"
#include "DownloadService.h"
#include "dune/DUNE.h"
#include "moos/MOOSApp.h"

namespace topside {

// Where the program listens and sends. Fixed in production; tests pass port 0 for listeners
// of their own and read the bound ports back.
struct Endpoints {
  uint16_t consolePort = 8000;   // IMC server, every interface
  uint16_t downloadPort = 8002;  // raw downloads, local host only
};

constexpr size_t kMaxConsoles = 32;
constexpr double kConsoleSocketTimeout = 5.0;  // seconds, for keep-alive reads and each write
constexpr size_t kReceiveBufferSize = 2048;    // bytes of one read from one console
constexpr double kReceivePollSeconds = 0.005;

// IMC header of every message the program sends.
constexpr uint16_t kHeaderSource = 20;
constexpr uint8_t kHeaderSourceEntity = 62;
constexpr uint16_t kHeaderDestination = 0;
constexpr uint8_t kHeaderDestinationEntity = 255;

}  // namespace topside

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

  explicit TopsideLink(topside::Endpoints endpoints = topside::Endpoints());
  ~TopsideLink() override;

  bool Iterate() override;
  bool OnNewMail(MOOSMSG_LIST& NewMail) override;
  bool OnStartUp() override;
  bool OnConnectToServer() override;

  void RegisterVariables();
  // The global settings read at start-up: VehicleName, PlanConfigPath, ConsoleAllow.
  void readSettings();

  // Receive step: one poll, at most one accept, one read per ready console. Consoles that
  // failed during the step are removed at its end.
  void tcpReceiveFromClient(uint8_t* buffer, size_t capacity, double timeoutSeconds);
  void acceptNewClient();
  void handleClients(uint8_t* buffer, size_t capacity);
  // Dispatches one received message to its handler; other messages are ignored.
  void processMessage(const IMC::Message& message);
  // Writes one packet to every console; a console whose write fails is closed.
  void tcpSendToClient(const uint8_t* bytes, size_t length);
  // Takes the console's socket out of the poll set and deletes it; the console itself leaves
  // the list at the end of the receive step.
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

 private:
  void planSet(const std::string& info);
  void planGetState();
  // Gives the message the program's IMC header and the current time.
  static void stampHeader(IMC::Message& message);
  // Sends a reply to every console; false when it does not fit one packet (nothing is sent),
  // with its size in `size`.
  bool replyToConsoles(IMC::Message& reply, size_t& size);
  void removeFailedClients();

  std::array<uint8_t, topside::kReceiveBufferSize> recv_buf{};
  Network::TCPSocket sock_tcp_receive;
  topside::DownloadService downloads;
  IO::Poll m_poll;
  std::string planConfigPath;
  ClientList m_clients;
  double TimeLast = 0;
  std::string vehicleName;

  topside::Endpoints endpoints;
  topside::ConsoleAllowList consoleAllow;
  Utils::ByteBuffer replyBuffer{128};
};
