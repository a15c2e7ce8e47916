/*
 * Joins the simulation to the emulator over loopback datagrams. open() creates and binds the
 * socket that every later call reads from or writes through. While the socket is open,
 * drainCommands() runs at the start of each step and sendState() after it. Command datagrams are
 * checked against the command size, and the ones that fail are counted.
 */
#include "SimDatagramLink.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "SocketIo.h"

namespace simlite {

namespace {

socketio::Endpoint loopback(int port) {
  return socketio::Endpoint::loopback(static_cast<uint16_t>(port));
}

}  // namespace

SimDatagramLink::~SimDatagramLink() {
  socketio::closeSocket(m_fd);
}

bool SimDatagramLink::open(int listenPort, int emulatorPort, std::string& why) {
  m_fd = socketio::openDatagram();
  if (m_fd < 0) {
    why = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  // The port is read back from the bind result, so a listen port of 0 reports the port the system
  // actually assigned.
  const std::optional<socketio::Endpoint> bound = socketio::bindTo(m_fd, loopback(listenPort));
  if (!bound) {
    why = std::string("bind: ") + std::strerror(errno);
    socketio::closeSocket(m_fd);
    // Putting m_fd back to -1 keeps isOpen() false and makes later drains and sends do nothing.
    m_fd = -1;
    return false;
  }
  m_listenPort = bound->port();
  m_emulatorPort = emulatorPort;
  return true;
}

std::optional<CommandValues> SimDatagramLink::drainCommands() {
  std::optional<CommandValues> newest;
  // One byte more than a command datagram, so that a longer one shows as longer.
  uint8_t buffer[simdatagrams::kCommandDatagramSize + 1];
  for (int i = 0; m_fd >= 0 && i < kMaxDatagramsPerDrain; ++i) {
    const long received = socketio::receiveDatagram(m_fd, buffer, sizeof buffer);
    if (received < 0) break;  // nothing more waiting (or an error: tried again next step)
    CommandValues values{};
    // A datagram that fails decoding, such as one of another size, is skipped, so later valid ones
    // in the same drain still count.
    if (!simdatagrams::decodeCommandDatagram(buffer, static_cast<size_t>(received), values)) {
      ++m_dropped;
      continue;
    }
    // Each valid datagram overwrites the previous one, so only the last one read in this drain is
    // returned.
    newest = values;
  }
  return newest;
}

bool SimDatagramLink::sendState(const StateValues& values) {
  if (m_fd < 0) return false;
  const auto datagram = simdatagrams::encodeStateDatagram(values);
  return socketio::sendDatagram(m_fd, datagram.data(), datagram.size(), loopback(m_emulatorPort));
}

}  // namespace simlite
