// The shore test console: a command word written on the bus variable Command sends one fixed
// IMC request to the surface link (TCP 127.0.0.1:8000); the surface link's telemetry (UDP
// 127.0.0.1:6001) and its replies on the TCP connection are printed, and so is every bus mail.
// It publishes nothing. A command word that finds no connection (refused at start-up, or closed
// since) makes one attempt to connect before its request goes out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "MailTable.h"
#include "WayPointBehavior.h"
#include "dune/DUNE.h"
#include "moos/MOOSApp.h"

namespace deckconsole {

constexpr uint16_t kServerPort = 8000;
constexpr uint16_t kTelemetryPort = 6001;
constexpr const char* kServerAddress = "127.0.0.1";
// The longest wait for the surface link's handshake: the loopback answers at once, so only a
// listener that takes no more connections makes an attempt wait this long.
constexpr int kConnectWaitMs = 1000;
// The own-address probe's default target: a public DNS resolver (nothing is sent to it).
constexpr const char* kDefaultProbeAddress = "8.8.8.8";
constexpr uint16_t kProbePort = 53;
// Datagrams, and reads of the TCP connection, handled per step at the most.
constexpr int kMaxReadsPerStep = 256;
constexpr size_t kReceiveBufferSize = 65535;
// The source name in every plan record sent.
constexpr const char* kPlanSource = "CCU Neptus 0_163";

// Where the console prints: standard output and error in the program.
struct Output {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

}  // namespace deckconsole

class DeckConsole : public CMOOSApp {
 public:
  // `serverPort`: where the surface link's server is looked for on the loopback (its port but in
  // tests that must reach no server).
  explicit DeckConsole(deckconsole::Output output = deckconsole::Output(),
                       uint16_t serverPort = deckconsole::kServerPort);
  ~DeckConsole() override;

  bool Iterate() override;
  bool OnNewMail(MOOSMSG_LIST& NewMail) override;
  bool OnStartUp() override;
  bool OnConnectToServer() override;

  // The bus inputs: the subscriptions, in this order, and the handler of each.
  static const mailtable::Table<DeckConsole>& inputs();
  // The postings of command rows taken so far, so that each is carried out once.
  mailtable::TakenPostings takenPostings;
  void RegisterVariables();

  // One datagram from the telemetry listener, decoded (call when the listener is ready); null
  // when the read or the decoding failed (the reason is printed).
  std::unique_ptr<IMC::Message> imcPollUDP();
  // One read from the TCP connection (call when it is ready), fed to the reply parser: every
  // message it completes, in stream order. A failed or closed connection is printed and closed.
  std::vector<std::unique_ptr<IMC::Message>> imcPollTCP();
  // Decoding of what those reads return: one datagram as one IMC packet; reply bytes into the
  // stream parser, which keeps a partial packet for the next read.
  std::unique_ptr<IMC::Message> decodeDatagram(const uint8_t* data, size_t length);
  std::vector<std::unique_ptr<IMC::Message>> takeReplyBytes(const uint8_t* data, size_t length);
  // Prints a message of the seven kinds the console knows; other kinds print nothing.
  void processMessage(const IMC::Message* message);

  // The IMC send helper on the connection to the surface link; a failed send closes the
  // connection, so that the next request connects again.
  bool tcpSendToServer(const IMC::Message* message, const std::string& address, int port);
  // Writes the console's own IPv4 address (dotted, at most 15 characters) into a 16-byte buffer;
  // 0 when an address was written, otherwise the probe's connect result.
  int get_local_ip_using_create_socket(char* buffer);

  // The request of a command word (case matters), built now; null for any other text.
  std::unique_ptr<IMC::Message> requestFor(const std::string& word);
  // Plan record texts of the sample plans.
  std::string SetPlan1(const std::string& sourceName, double stamp);
  std::string SetPlan2(const std::string& sourceName, double stamp);
  std::string ModifyPlan1(const std::string& sourceName, double stamp);
  int SetEntityStatus(IMC::EntityParameter& parameter, const std::string& name,
                      const std::string& value);
  std::string generateEntityValue(const std::string& value, const std::string& type);

  // Read-only views for tests and diagnostics.
  const std::string& ownAddress() const { return ethernetIP; }
  bool telemetryListening() const { return m_poll_0.size() > 0; }
  bool serverConnected() const { return m_poll_1.size() > 0; }
  // True when the surface link's end of the open connection has arrived (it closed the
  // connection, or the connection failed), whether or not the replies before it are read.
  bool serverHasClosed() const;

 private:
  // Command: a text that is a command word sends its request; anything else sends nothing.
  bool takeCommand(const CMOOSMsg& msg);
  // The plan record (the surface link's key set) of a filled sample plan, from this console.
  std::string planRecord(const WayPointBehavior& plan, const char* taskId, double stamp) const;
  // Before a request: a connection the surface link has closed is read to its end (the replies
  // before the close print, then the close) and closed; without a connection, one attempt.
  void ensureConnection();
  // Connects a new socket to the surface link's server, waiting at most kConnectWaitMs for the
  // handshake; false, with the reason in `failure`, when it is not connected.
  bool connectToServer(std::string& failure);
  // Ends the connection: an unconnected socket takes its place (a request written to it fails
  // in the send helper) and a partial reply is forgotten.
  void closeConnection();
  void drainTelemetry();
  void drainReplies();
  // Prints what the reply parser dropped since the last read, if anything.
  void reportReplyDrops();

  deckconsole::Output output;
  uint16_t serverPort;
  // The connection to the surface link: a new socket for each attempt, as a TCP socket connects
  // once; never null.
  std::unique_ptr<Network::TCPSocket> sock_tcp_send;
  Network::UDPSocket sock_udp_receive;
  IO::Poll m_poll_0;  // the telemetry listener, once bound
  IO::Poll m_poll_1;  // the connection to the surface link, while it is open
  std::vector<uint8_t> udpReceiveBuffer;
  std::vector<uint8_t> tcpReceiveBuffer;
  std::string ethernetIP;  // the console's own IPv4 address, whatever the interface
  // The plan origin of every plan record (degrees; altitude).
  float initLon = 0;
  float initLat = 0;
  float initAlt = 0;
  std::string probeAddress = deckconsole::kDefaultProbeAddress;
  // Replies are a byte stream: packets may share a read or be split over reads.
  IMC::Parser replyParser;
  uint64_t reportedSkippedBytes = 0;
  uint64_t reportedUnknown = 0;
  uint64_t reportedInvalid = 0;
};
