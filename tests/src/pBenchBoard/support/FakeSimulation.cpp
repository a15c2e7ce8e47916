/*
 * Implements the test side of the emulator's UDP bridge. open binds one datagram socket and keeps
 * the port it actually got, so asking for port 0 yields a free one, and every later send and
 * receive uses that socket. sendState encodes the values into one state datagram and passes it to
 * sendBytes, which addresses the emulator's port on the loopback address. receiveCommand polls
 * with a timeout in milliseconds, reads one datagram, and returns slots only if that datagram
 * decodes as a command datagram.
 */
#include "FakeSimulation.h"

#include <poll.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "SocketIo.h"

FakeSimulation::~FakeSimulation() {
  socketio::closeSocket(m_fd);
}

bool FakeSimulation::open(int port, const std::string& address, std::string* why) {
  m_fd = socketio::openDatagram();
  const std::optional<socketio::Endpoint> local =
      socketio::Endpoint::parse(address, static_cast<uint16_t>(port));
  const std::optional<socketio::Endpoint> bound =
      m_fd >= 0 && local ? socketio::bindTo(m_fd, *local) : std::nullopt;
  if (!bound) {
    if (why != nullptr) *why = std::string("fake simulation socket: ") + std::strerror(errno);
    return false;
  }
  m_port = bound->port();
  return true;
}

bool FakeSimulation::sendState(const simdatagrams::StateValues& values, int emulator_port) const {
  const auto bytes = simdatagrams::encodeStateDatagram(values);
  return sendBytes(bytes.data(), bytes.size(), emulator_port);
}

bool FakeSimulation::sendBytes(const void* bytes, size_t length, int emulator_port) const {
  return socketio::sendDatagram(m_fd, bytes, length,
                                socketio::Endpoint::loopback(static_cast<uint16_t>(emulator_port)));
}

std::optional<simdatagrams::CommandSlots> FakeSimulation::receiveCommand(
    double timeout_seconds) const {
  // One byte beyond the command size, so a longer datagram arrives with a length above
  // kCommandDatagramSize instead of being cut to exactly that size.
  uint8_t datagram[simdatagrams::kCommandDatagramSize + 1];
  // Rounded up, so a short wait such as 0.0004 s becomes 1 ms rather than 0, which would make poll
  // return at once.
  const int milliseconds = static_cast<int>(std::ceil(timeout_seconds * 1000.0));
  if (socketio::waitFor(m_fd, POLLIN, milliseconds) != socketio::Wait::Ready) return std::nullopt;
  const long received = socketio::receiveDatagram(m_fd, datagram, sizeof(datagram));
  simdatagrams::CommandSlots slots;
  if (received < 0 ||
      !simdatagrams::decodeCommandDatagram(datagram, static_cast<size_t>(received), slots))
    return std::nullopt;
  return slots;
}
