#include "FakeSimulation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {
sockaddr_in loopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}
}  // namespace

FakeSimulation::~FakeSimulation() {
  if (m_fd >= 0) close(m_fd);
}

bool FakeSimulation::open(int port, const std::string& address, std::string* why) {
  m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local = loopbackAddress(port);
  if (m_fd < 0 || inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
      bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
    if (why != nullptr) *why = std::string("fake simulation socket: ") + std::strerror(errno);
    return false;
  }
  socklen_t length = sizeof(local);
  getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
  m_port = ntohs(local.sin_port);
  return true;
}

bool FakeSimulation::sendState(const benchboard::StateValues& values, int emulator_port) const {
  const auto bytes = benchboard::encodeStateDatagram(values);
  return sendBytes(bytes.data(), bytes.size(), emulator_port);
}

bool FakeSimulation::sendBytes(const void* bytes, size_t length, int emulator_port) const {
  const sockaddr_in to = loopbackAddress(emulator_port);
  return sendto(m_fd, bytes, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) ==
         static_cast<ssize_t>(length);
}

std::optional<benchboard::CommandSlots> FakeSimulation::receiveCommand(
    double timeout_seconds) const {
  uint8_t datagram[benchboard::kCommandDatagramSize + 1];
  pollfd entry{m_fd, POLLIN, 0};
  const int milliseconds = static_cast<int>(std::ceil(timeout_seconds * 1000.0));
  if (poll(&entry, 1, milliseconds) <= 0) return std::nullopt;
  const ssize_t received = recv(m_fd, datagram, sizeof(datagram), 0);
  benchboard::CommandSlots slots;
  if (received < 0 ||
      !benchboard::decodeCommandDatagram(datagram, static_cast<size_t>(received), slots))
    return std::nullopt;
  return slots;
}
