/*
 * Exchanges fixed-size arrays of doubles with an emulator over UDP on the loopback interface. open
 * binds the listen port and records the port that bindTo reports. drainCommands reads up to
 * kMaxDatagramsPerDrain waiting datagrams and returns only the newest one of the right size.
 * sendState packs the state values and sends them to the emulator port. Each double travels as its
 * 8 raw bits, least significant byte first.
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

// Doubles travel little-endian whatever the host's order.
void putDouble(double value, uint8_t* out) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // Byte i holds bits 8i to 8i+7, so out[0] is the lowest byte.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double getDouble(const uint8_t* in) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(in[i]) << (8 * i);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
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
  const std::optional<socketio::Endpoint> bound = socketio::bindTo(m_fd, loopback(listenPort));
  if (!bound) {
    why = std::string("bind: ") + std::strerror(errno);
    socketio::closeSocket(m_fd);
    m_fd = -1;
    return false;
  }
  m_listenPort = bound->port();
  m_emulatorPort = emulatorPort;
  return true;
}

std::optional<CommandValues> SimDatagramLink::drainCommands() {
  std::optional<CommandValues> newest;
  // The spare byte lets an oversized datagram read as more than kCommandValues * 8 bytes, so it is
  // counted as dropped rather than decoded from a truncated read.
  uint8_t buffer[kCommandValues * 8 + 1];
  for (int i = 0; m_fd >= 0 && i < kMaxDatagramsPerDrain; ++i) {
    const long received = socketio::receiveDatagram(m_fd, buffer, sizeof buffer);
    if (received < 0) break;  // nothing more waiting (or an error: tried again next step)
    if (received != static_cast<long>(kCommandValues * 8)) {
      ++m_dropped;
      continue;
    }
    CommandValues values{};
    for (size_t slot = 0; slot < kCommandValues; ++slot)
      values[slot] = getDouble(buffer + 8 * slot);
    // Later datagrams replace earlier ones, so only the newest command set is returned; nullopt
    // when none had the right size.
    newest = values;
  }
  return newest;
}

bool SimDatagramLink::sendState(const StateValues& values) {
  // Before open, or after a failed one, nothing is sent and false is returned.
  if (m_fd < 0) return false;
  uint8_t buffer[kStateValues * 8];
  for (size_t i = 0; i < kStateValues; ++i) putDouble(values[i], buffer + 8 * i);
  return socketio::sendDatagram(m_fd, buffer, sizeof buffer, loopback(m_emulatorPort));
}

}  // namespace simlite
