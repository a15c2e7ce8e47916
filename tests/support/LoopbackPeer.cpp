/*
 * Drives one TCP test connection on loopback through the socketio helpers. Either listen then
 * accept, or connectTo, leaves a single connected descriptor in `connection`; send writes to it
 * and pump reads from it. Everything pump reads is appended to `bytes`, which waitForBytes, take
 * and waitForPeerClose build on as loops of short pumps against a steady-clock deadline, and take
 * consumes from the front of it. The listener and the connection are separate descriptors, each -1
 * when closed, so a listening peer can accept again after closeConnection.
 */
#include "LoopbackPeer.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <chrono>

#include "SocketIo.h"

namespace testsupport {

namespace {
constexpr int kBacklog = 4;
// Each pump inside a longer wait blocks at most this long, so a deadline is checked about every 50
// ms.
constexpr double kPumpSlice = 0.05;
constexpr int kConnectWaitMs = 10000;
constexpr double kSendPatience = 30.0;  // for a peer that takes a while to read

// Truncates toward zero: 0.0509 s gives 50 ms.
int toMs(double seconds) {
  return static_cast<int>(seconds * 1000);
}

std::chrono::steady_clock::time_point deadlineAfter(double seconds) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(toMs(seconds));
}
}  // namespace

LoopbackPeer::~LoopbackPeer() {
  closeConnection();
  stopListening();
}

bool LoopbackPeer::listen(uint16_t port, int receive_buffer) {
  // Closing a previous listener first means calling listen twice leaves only the new one open.
  stopListening();
  listener = socketio::openListener(socketio::Endpoint::loopback(port), kBacklog, nullptr);
  if (listener < 0) return false;
  // Set on the listener, so that an accepted connection has it from its first segment.
  if (receive_buffer > 0) socketio::setReceiveBuffer(listener, receive_buffer);
  // Read back from the socket, so listen(0) reports the port the system assigned rather than 0.
  listenPort = socketio::localPort(listener);
  return true;
}

bool LoopbackPeer::accept(double timeout_seconds) {
  closeConnection();
  // Readiness is awaited before accepting, so a client that never comes gives false after the
  // time-out instead of blocking in accept.
  if (socketio::waitFor(listener, POLLIN, toMs(timeout_seconds)) != socketio::Wait::Ready)
    return false;
  connection = socketio::acceptClient(listener);
  return connection >= 0;
}

void LoopbackPeer::stopListening() {
  socketio::closeSocket(listener);
  listener = -1;
  listenPort = 0;
}

bool LoopbackPeer::connectTo(uint16_t port, const std::string& ipv4, int receive_buffer) {
  closeConnection();
  const std::optional<socketio::Endpoint> peer = socketio::Endpoint::parse(ipv4, port);
  connection = socketio::openStream();
  if (connection < 0) return false;
  // Set before connecting, so the size is in force from the handshake on.
  if (receive_buffer > 0) socketio::setReceiveBuffer(connection, receive_buffer);
  // A bad address is acted on only after the socket is open, so it leaves through the same
  // closeConnection as a failed connect.
  if (!peer || !socketio::connectWithin(connection, *peer, kConnectWaitMs)) {
    closeConnection();
    return false;
  }
  return true;
}

bool LoopbackPeer::send(const uint8_t* data, size_t length) {
  if (connection < 0) return false;
  return socketio::writeWithin(connection, data, length, kSendPatience);
}

bool LoopbackPeer::pump(double timeout_seconds) {
  if (connection < 0) return false;
  uint8_t chunk[4096];
  size_t count = 0;
  // One read of at most 4096 bytes. Idle, meaning nothing arrived in time, still counts as alive;
  // only Closed gives false. A larger burst needs further pumps.
  switch (socketio::readWithin(connection, chunk, sizeof chunk, toMs(timeout_seconds), &count)) {
    case socketio::Read::Idle:
      return true;
    case socketio::Read::Closed:
      return false;
    case socketio::Read::Data:
      bytes.insert(bytes.end(), chunk, chunk + count);
      return true;
  }
  // Reached only for a result the switch does not name; treated like Idle.
  return true;
}

bool LoopbackPeer::waitForBytes(size_t count, double timeout_seconds) {
  const auto deadline = deadlineAfter(timeout_seconds);
  while (bytes.size() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // When the peer closes, the wait ends at once: true only if what was already collected
    // suffices, e.g. count 10 with 12 bytes received before the close.
    if (!pump(kPumpSlice)) return bytes.size() >= count;
  }
  return true;
}

bool LoopbackPeer::waitForPeerClose(double timeout_seconds) {
  const auto deadline = deadlineAfter(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // A false pump means the close was seen, or no connection is open. Bytes read in earlier
    // slices are still kept in `bytes`.
    if (!pump(kPumpSlice)) return true;
  }
  return false;
}

std::optional<std::vector<uint8_t>> LoopbackPeer::take(size_t count, double timeout_seconds) {
  if (!waitForBytes(count, timeout_seconds)) return std::nullopt;
  // waitForBytes has ensured at least `count` bytes, so both iterators stay in range. take(0)
  // returns an empty vector at once.
  std::vector<uint8_t> taken(bytes.begin(), bytes.begin() + static_cast<long>(count));
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(count));
  return taken;
}

bool LoopbackPeer::hasData() const {
  return !bytes.empty() ||
         (connection >= 0 && socketio::waitFor(connection, POLLIN, 0) == socketio::Wait::Ready);
}

size_t LoopbackPeer::unreadBytes() const {
  int waiting = 0;
  // FIONREAD counts what the socket still holds, not what pump has already moved into `bytes`. No
  // connection or a failed query reads as 0.
  if (connection < 0 || ::ioctl(connection, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
  return static_cast<size_t>(waiting);
}

void LoopbackPeer::closeConnection() {
  socketio::closeSocket(connection);
  connection = -1;
}

}  // namespace testsupport
