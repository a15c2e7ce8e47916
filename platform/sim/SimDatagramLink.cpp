#include "SimDatagramLink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace simlite {

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// Doubles travel little-endian whatever the host's order.
void putDouble(double value, uint8_t* out) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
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
  if (m_fd >= 0) ::close(m_fd);
}

bool SimDatagramLink::open(int listenPort, int emulatorPort, std::string& why) {
  m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_fd < 0) {
    why = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  sockaddr_in address = loopback(listenPort);
  socklen_t length = sizeof address;
  if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    why = std::string("bind: ") + std::strerror(errno);
    ::close(m_fd);
    m_fd = -1;
    return false;
  }
  m_listenPort = ntohs(address.sin_port);
  m_emulatorPort = emulatorPort;
  return true;
}

std::optional<CommandValues> SimDatagramLink::drainCommands() {
  std::optional<CommandValues> newest;
  uint8_t buffer[kCommandValues * 8 + 1];
  for (int i = 0; m_fd >= 0 && i < kMaxDatagramsPerDrain; ++i) {
    const ssize_t received = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (received < 0) break;  // nothing more waiting (or an error: tried again next step)
    if (received != static_cast<ssize_t>(kCommandValues * 8)) {
      ++m_dropped;
      continue;
    }
    CommandValues values{};
    for (size_t slot = 0; slot < kCommandValues; ++slot)
      values[slot] = getDouble(buffer + 8 * slot);
    newest = values;
  }
  return newest;
}

bool SimDatagramLink::sendState(const StateValues& values) {
  if (m_fd < 0) return false;
  uint8_t buffer[kStateValues * 8];
  for (size_t i = 0; i < kStateValues; ++i) putDouble(values[i], buffer + 8 * i);
  const sockaddr_in to = loopback(m_emulatorPort);
  return ::sendto(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(sizeof buffer);
}

}  // namespace simlite
