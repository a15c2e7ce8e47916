/*
 * Gives the surface-link tests an IMC client. Free helpers turn a message into packet bytes and
 * wait for one UDP datagram. ImcConsole holds one TCP connection to the loopback address. Each
 * read passes through the stateful m_parser into the m_ready queue, and receive hands messages out
 * from that queue in arrival order. connect must succeed before send, receive or waitClosed can do
 * anything. A read that finds the peer gone drops the socket, so later sends fail and fd() returns
 * -1.
 */
#include "ImcConsole.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>

#include "SocketIo.h"

namespace topsidetest {

namespace {

using Clock = std::chrono::steady_clock;

// Fractional seconds become a steady-clock point; for example, 0.25 gives now plus 250 ms.
Clock::time_point deadlineAfter(double seconds) {
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Waits while the pump runs: short polls with it, one long poll without.
double sliceOf(const ImcConsole::Pump& pump, Clock::time_point deadline) {
  // With a pump, each poll lasts only 2 ms, so the pump runs between polls and steps the
  // in-process application that must produce the reply.
  if (pump) return 0.002;
  // The wait is clamped at zero once the deadline has passed, because poll treats a negative
  // timeout as "wait forever".
  return std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count());
}

}  // namespace

std::vector<uint8_t> packetOf(const IMC::Message& message) {
  Utils::ByteBuffer buffer(128);
  const size_t size = IMC::Packet::serialize(message, buffer);
  // The size that serialize returns, not the buffer's capacity, bounds the copy.
  return std::vector<uint8_t>(buffer.getBuffer(), buffer.getBuffer() + size);
}

std::unique_ptr<IMC::Message> receiveDatagram(Network::UDPSocket& socket, double seconds) {
  pollfd entry{socket.getNativeHandle(), POLLIN, 0};
  // The timeout is truncated to whole milliseconds (0.0015 s polls for 1 ms). A timeout or a poll
  // error both give null.
  if (::poll(&entry, 1, static_cast<int>(seconds * 1000)) <= 0) return nullptr;
  // 65536 bytes holds any UDP datagram, so none is cut short.
  std::vector<uint8_t> datagram(65536);
  const long size = socket.read(datagram.data(), datagram.size());
  if (size <= 0) return nullptr;
  return std::unique_ptr<IMC::Message>(
      IMC::Packet::deserialize(datagram.data(), static_cast<size_t>(size)));
}

bool ImcConsole::connect(uint16_t port, const std::string& localAddress) {
  auto socket = std::make_unique<Network::TCPSocket>();
  // Port 0 lets the system pick the local port on the given address. Binding happens only when an
  // address is given.
  if (!localAddress.empty() && !socket->bind(0, Network::Address(localAddress))) return false;
  if (!socket->connect(Network::Address::Loopback, port)) return false;
  // The new socket is stored only after connect succeeds, so a failed attempt leaves any earlier
  // connection as it was.
  m_socket = std::move(socket);
  // The parser and the queue are cleared so that half-parsed bytes or unread messages from an
  // earlier connection do not leak into this one.
  m_parser.reset();
  m_ready.clear();
  return true;
}

bool ImcConsole::send(const IMC::Message& message) {
  return sendBytes(packetOf(message));
}

bool ImcConsole::sendBytes(const std::vector<uint8_t>& bytes) {
  // Only a single write that takes every byte counts as success. A short write, or having no
  // connection, returns false.
  return m_socket && m_socket->write(bytes.data(), bytes.size()) == long(bytes.size());
}

bool ImcConsole::readSome(double seconds) {
  if (!m_socket) return false;
  pollfd entry{m_socket->getNativeHandle(), POLLIN, 0};
  // A timeout or a poll error reads nothing but still reports the connection as alive.
  if (::poll(&entry, 1, static_cast<int>(seconds * 1000)) <= 0) return true;
  uint8_t bytes[65536];
  const long count = m_socket->read(bytes, sizeof bytes);
  // A read of zero bytes (orderly close) or an error ends the connection here.
  if (count <= 0) {
    m_socket.reset();
    return false;
  }
  std::vector<std::unique_ptr<IMC::Message>> messages;
  m_parser.parse(bytes, static_cast<size_t>(count), messages);
  for (auto& message : messages) m_ready.push_back(std::move(message));
  return true;
}

std::unique_ptr<IMC::Message> ImcConsole::receive(double seconds, const Pump& pump) {
  const Clock::time_point deadline = deadlineAfter(seconds);
  // Messages queued before the peer closed are still returned. Null comes only when the queue is
  // empty and either the connection has ended or the deadline has passed.
  while (m_ready.empty()) {
    if (pump) pump();
    if (!readSome(sliceOf(pump, deadline)) && m_ready.empty()) return nullptr;
    if (m_ready.empty() && Clock::now() >= deadline) return nullptr;
  }
  std::unique_ptr<IMC::Message> message = std::move(m_ready.front());
  m_ready.pop_front();
  return message;
}

bool ImcConsole::waitClosed(double seconds, const Pump& pump) {
  const Clock::time_point deadline = deadlineAfter(seconds);
  while (Clock::now() < deadline) {
    if (pump) pump();
    // This also returns true at once when there is no socket. Messages that arrive while waiting
    // are parsed and kept in m_ready.
    if (!readSome(sliceOf(pump, deadline))) return true;
  }
  // Reached when the connection is still open at the deadline, and also straight away when seconds
  // is zero or negative.
  return false;
}

void ImcConsole::reset() {
  if (!m_socket) return;
  // The option is set before the socket is destroyed, so the close that follows sends a reset.
  socketio::setResetOnClose(m_socket->getNativeHandle());
  m_socket.reset();
}

}  // namespace topsidetest
