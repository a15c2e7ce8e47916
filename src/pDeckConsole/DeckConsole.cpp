// The shore test console's life cycle: start-up, its input table and mail, the connection to the
// surface link, the step that drains the telemetry and the replies and prints them, and the IMC
// send helper. The requests of the command words are in DeckRequests.cpp.
#include "DeckConsole.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

#include "ImcSend.h"
#include "MessageText.h"
#include "SocketIo.h"

namespace deckconsole {
namespace {

// True when the poll set's one socket has something to read (or has failed) now.
bool readyNow(IO::Poll& poll, const IO::Handle& handle) {
  return poll.size() > 0 && poll.poll(0) > 0 && poll.wasTriggered(handle);
}

}  // namespace
}  // namespace deckconsole

DeckConsole::DeckConsole(deckconsole::Output streams, uint16_t port)
    : output(streams),
      serverPort(port),
      sock_tcp_send(std::make_unique<Network::TCPSocket>()),
      udpReceiveBuffer(deckconsole::kReceiveBufferSize),
      tcpReceiveBuffer(deckconsole::kReceiveBufferSize) {}

DeckConsole::~DeckConsole() = default;

bool DeckConsole::OnStartUp() {
  initLon = -70.3304f;
  initLat = 43.8253f;
  initAlt = 0;
  std::string probe;
  if (m_MissionReader.GetConfigurationParam(GetAppName(), "ProbeAddress", probe) && !probe.empty())
    probeAddress = probe;

  // Telemetry comes from the surface link on this host only.
  std::string error;
  if (sock_udp_receive.bind(deckconsole::kTelemetryPort, Network::Address::Loopback, false, &error))
    m_poll_0.add(sock_udp_receive);
  else
    std::fprintf(output.err, "%s\n", error.c_str());

  if (!connectToServer(error)) std::fprintf(output.err, "%s\n", error.c_str());
  std::fflush(output.err);

  char address[16];
  std::memset(address, 0, sizeof address);
  get_local_ip_using_create_socket(address);
  ethernetIP = address;

  RegisterVariables();
  return true;
}

bool DeckConsole::OnConnectToServer() {
  RegisterVariables();
  return true;
}

// Every mail is printed whatever its kind; a numeric Command is printed and sends nothing. Key
// and Value are printed, nothing more.
const mailtable::Table<DeckConsole>& DeckConsole::inputs() {
  static const mailtable::Table<DeckConsole> table{
      {bus::anyKind(bus::Command), &DeckConsole::takeCommand},
      {bus::Key},
      {bus::Value},
  };
  return table;
}

void DeckConsole::RegisterVariables() {
  inputs().subscribe(*this);
}

bool DeckConsole::OnNewMail(MOOSMSG_LIST& NewMail) {
  for (const CMOOSMsg& msg : NewMail) {
    const std::string line = msg.GetKey() + " : " + msg.GetString() + "\n";
    std::fwrite(line.data(), 1, line.size(), output.out);
    std::fflush(output.out);
    inputs().dispatch(*this, msg, takenPostings);
  }
  return true;
}

bool DeckConsole::takeCommand(const CMOOSMsg& msg) {
  if (!msg.IsString()) return true;
  std::unique_ptr<IMC::Message> request = requestFor(msg.GetString());
  if (!request) return true;
  ensureConnection();
  tcpSendToServer(request.get(), deckconsole::kServerAddress, serverPort);
  return true;
}

void DeckConsole::ensureConnection() {
  if (serverConnected() && serverHasClosed()) {
    drainReplies();
    if (serverConnected()) closeConnection();  // the end lies beyond what one drain reads
  }
  // A failed attempt prints nothing: the request's send prints its error line.
  std::string failure;
  if (!serverConnected()) connectToServer(failure);
}

bool DeckConsole::serverHasClosed() const {
  return serverConnected() &&
         socketio::waitFor(sock_tcp_send->getNativeHandle(), POLLRDHUP, 0) == socketio::Wait::Ready;
}

bool DeckConsole::connectToServer(std::string& failure) {
  closeConnection();
  Network::TCPSocket& socket = *sock_tcp_send;
  const int fd = socket.getNativeHandle();
  if (!socket.setKeepAlive(true, &failure)) return false;
  // Non-blocking, so that the handshake's wait is bounded; the requests' writes then never
  // block either: a peer that stops reading fails the write instead of holding the step.
  if (!socketio::setNonBlocking(fd)) {
    failure = "connect: cannot make the socket non-blocking";
    return false;
  }
  if (!socketio::connectWithin(fd, socketio::Endpoint::loopback(serverPort),
                               deckconsole::kConnectWaitMs)) {
    failure = errno == ETIMEDOUT ? "connect: no answer within " +
                                       std::to_string(deckconsole::kConnectWaitMs) + " ms"
                                 : std::string("connect: ") + std::strerror(errno);
    closeConnection();  // ends a handshake still under way
    return false;
  }
  m_poll_1.add(socket);
  return true;
}

void DeckConsole::closeConnection() {
  m_poll_1.remove(*sock_tcp_send);
  sock_tcp_send = std::make_unique<Network::TCPSocket>();
  replyParser.reset();
  reportedSkippedBytes = 0;
  reportedUnknown = 0;
  reportedInvalid = 0;
}

bool DeckConsole::Iterate() {
  drainTelemetry();
  drainReplies();
  return true;
}

void DeckConsole::drainTelemetry() {
  for (int reads = 0; reads < deckconsole::kMaxReadsPerStep; ++reads) {
    if (!deckconsole::readyNow(m_poll_0, sock_udp_receive)) return;
    std::unique_ptr<IMC::Message> message = imcPollUDP();
    if (message) processMessage(message.get());
  }
}

void DeckConsole::drainReplies() {
  for (int reads = 0; reads < deckconsole::kMaxReadsPerStep; ++reads) {
    if (!deckconsole::readyNow(m_poll_1, *sock_tcp_send)) return;
    for (const std::unique_ptr<IMC::Message>& message : imcPollTCP()) processMessage(message.get());
  }
}

std::unique_ptr<IMC::Message> DeckConsole::imcPollUDP() {
  std::string error;
  const long count = sock_udp_receive.read(udpReceiveBuffer.data(), udpReceiveBuffer.size(),
                                           nullptr, nullptr, &error);
  if (count < 0) {
    std::fprintf(output.err, "%s\n", error.c_str());
    std::fflush(output.err);
    return nullptr;
  }
  return decodeDatagram(udpReceiveBuffer.data(), static_cast<size_t>(count));
}

std::unique_ptr<IMC::Message> DeckConsole::decodeDatagram(const uint8_t* data, size_t length) {
  IMC::DecodeResult result = IMC::Packet::decode(data, length);
  if (!result.message) {
    std::fprintf(output.err, "%s\n", result.text.c_str());
    std::fflush(output.err);
  }
  return std::move(result.message);
}

std::vector<std::unique_ptr<IMC::Message>> DeckConsole::imcPollTCP() {
  std::string error;
  const long count = sock_tcp_send->read(tcpReceiveBuffer.data(), tcpReceiveBuffer.size(), &error);
  if (count < 0) {
    std::fprintf(output.err, "%s\n", error.c_str());
    std::fflush(output.err);
    closeConnection();
    return {};
  }
  return takeReplyBytes(tcpReceiveBuffer.data(), static_cast<size_t>(count));
}

std::vector<std::unique_ptr<IMC::Message>> DeckConsole::takeReplyBytes(const uint8_t* data,
                                                                       size_t length) {
  std::vector<std::unique_ptr<IMC::Message>> messages;
  replyParser.parse(data, length, messages);
  reportReplyDrops();
  return messages;
}

void DeckConsole::reportReplyDrops() {
  const uint64_t skipped = replyParser.getSkippedBytes() - reportedSkippedBytes;
  const uint64_t unknown = replyParser.getUnknownCount() - reportedUnknown;
  const uint64_t invalid = replyParser.getInvalidCount() - reportedInvalid;
  if (skipped == 0 && unknown == 0 && invalid == 0) return;
  std::fprintf(output.err,
               "reply stream: dropped %llu bytes outside packets, %llu packets of unknown "
               "messages, %llu packets that do not decode\n",
               static_cast<unsigned long long>(skipped), static_cast<unsigned long long>(unknown),
               static_cast<unsigned long long>(invalid));
  std::fflush(output.err);
  reportedSkippedBytes += skipped;
  reportedUnknown += unknown;
  reportedInvalid += invalid;
}

void DeckConsole::processMessage(const IMC::Message* message) {
  if (message == nullptr) return;
  const std::string text = deckconsole::messageText(*message);
  std::fwrite(text.data(), 1, text.size(), output.out);
  std::fflush(output.out);
}

bool DeckConsole::tcpSendToServer(const IMC::Message* message, const std::string& address,
                                  int port) {
  // The fixed requests always serialise, so a failure is the connection's.
  if (imcsend::tcpSendToServer(*sock_tcp_send, *message, address, port, output.out)) return true;
  closeConnection();
  return false;
}

int DeckConsole::get_local_ip_using_create_socket(char* buffer) {
  const int fd = socketio::openDatagram();
  if (fd < 0) return -1;
  // Connecting a datagram socket sends nothing: the system only picks the route and with it
  // the local address.
  const std::optional<socketio::Endpoint> target =
      socketio::Endpoint::parse(probeAddress, deckconsole::kProbePort);
  const bool connected = target && socketio::connectWithin(fd, *target, 0);
  if (!connected) {
    std::fprintf(output.out, "connect err \n");
    std::fflush(output.out);
  }
  const std::optional<socketio::Endpoint> local = socketio::localEndpoint(fd);
  socketio::closeSocket(fd);
  if (!local) return -1;
  const std::string text = local->host();  // at most 15 characters
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}
