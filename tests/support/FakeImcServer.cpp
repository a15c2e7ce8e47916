/*
 * Implements a single-connection IMC test server on DUNE sockets. listen opens the loopback
 * listener, accept takes one connection, and pump reads from it into the parser, which keeps
 * partial packets between calls and appends each complete message to received. waitForMessages
 * repeats pump against a deadline. send and sendVolume write back to the console.
 */
#include "FakeImcServer.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "SocketIo.h"

namespace imctest {
namespace {

// True when `socket` has something to read (or has failed) within the time-out.
bool readable(const Network::TCPSocket& socket, double timeout_seconds) {
  IO::Poll poll;
  poll.add(socket);
  // Counts as readable only when the poll fired and it fired for this socket.
  return poll.poll(timeout_seconds) > 0 && poll.wasTriggered(socket);
}

}  // namespace

std::vector<uint8_t> packetBytes(const IMC::Message& message) {
  Utils::ByteBuffer buffer;
  const size_t size = IMC::Packet::serialize(message, buffer);
  // Only the first size bytes are copied; the buffer may hold more than the packet.
  return std::vector<uint8_t>(buffer.getBuffer(), buffer.getBuffer() + size);
}

FakeImcServer::~FakeImcServer() {
  // The connection is closed before the listener.
  closeConnection();
  stopListening();
}

bool FakeImcServer::listen(uint16_t port, int receiveBuffer) {
  listener = std::make_unique<Network::TCPSocket>();
  // Set before bind and listen, so that connections accepted later inherit it.
  if (receiveBuffer > 0) socketio::setReceiveBuffer(listener->getNativeHandle(), receiveBuffer);
  if (!listener->bind(port, Network::Address::Loopback, true) || !listener->listen(4)) {
    // Clears the half-made listener and sets the port back to 0.
    stopListening();
    return false;
  }
  listenPort = listener->getLocalPort();
  return true;
}

bool FakeImcServer::accept(double timeout_seconds) {
  // The previous connection is closed even when no new one arrives.
  closeConnection();
  if (!listener || !readable(*listener, timeout_seconds)) return false;
  connection.reset(listener->accept());
  // Every send goes out at once, so tests can tell when it has been delivered.
  return connection && connection->setNoDelay(true);
}

bool FakeImcServer::pump(double timeout_seconds, size_t chunk) {
  if (!connection) return false;
  // A time-out without data is not a failure, so it returns true.
  if (!readable(*connection, timeout_seconds)) return true;
  std::vector<uint8_t> bytes(chunk);
  const long got = connection->read(bytes.data(), bytes.size());
  if (got <= 0) return false;
  // Counts every byte read, including bytes the parser later skips.
  byteCount += static_cast<size_t>(got);
  parser.parse(bytes.data(), static_cast<size_t>(got), received);
  return true;
}

bool FakeImcServer::waitForMessages(size_t count, double timeout_seconds, size_t chunk) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  // Counts include messages received before this call. Each pump waits up to 50 ms, so the
  // deadline can be overrun by about that much. A closed peer ends the wait with whatever has
  // arrived.
  while (received.size() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!pump(0.05, chunk)) return received.size() >= count;
  }
  return true;
}

bool FakeImcServer::send(const std::vector<uint8_t>& bytes) {
  // True only when a single write took every byte.
  return connection &&
         connection->write(bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
}

bool FakeImcServer::sendVolume(size_t total, double timeout_seconds) {
  if (!connection) return false;
  const std::vector<uint8_t> filler(65536, 0xAB);
  const int fd = connection->getNativeHandle();
  size_t sent = 0;
  while (sent < total) {
    pollfd writable{fd, POLLOUT, 0};
    // The time-out applies to each stall in turn, not to the whole transfer.
    if (::poll(&writable, 1, static_cast<int>(timeout_seconds * 1000)) != 1) return false;
    const ssize_t count = ::send(fd, filler.data(), std::min(filler.size(), total - sent),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
    // EAGAIN, EWOULDBLOCK and EINTR only retry; any other error ends the transfer.
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (count > 0) sent += static_cast<size_t>(count);
  }
  return true;
}

void FakeImcServer::closeConnection(bool reset) {
  if (!connection) return;
  // Set before the socket is destroyed, so that the close takes that form.
  if (reset) socketio::setResetOnClose(connection->getNativeHandle());
  connection.reset();
}

void FakeImcServer::stopListening() {
  listener.reset();
  // A port of 0 shows that the server is no longer listening.
  listenPort = 0;
}

}  // namespace imctest
