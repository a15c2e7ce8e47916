/*
 * A UDP datagram socket on the shared Socket base: each write sends one datagram to a given
 * address and port, and each read takes one datagram and reports its sender.
 */
#include "dune/Network/UDPSocket.h"

#include <sys/socket.h>

#include <cerrno>

#include "SocketAddress.h"
#include "SystemError.h"

namespace DUNE {
namespace Network {

UDPSocket::UDPSocket() : Socket(SOCK_DGRAM) {}

long UDPSocket::write(const void* data, size_t length, const Address& address, uint16_t port,
                      std::string* error) {
  if (!usable("write", error)) return -1;
  if (!address.isValid()) return failCount(error, "write: invalid address");
  const sockaddr_in remote = toSockaddr(address, port);
  ssize_t count;
  do {
    // The whole buffer goes as a single datagram; a partial count is returned as it is, not sent
    // again in parts.
    count = ::sendto(m_fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&remote),
                     sizeof remote);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return failCount(error, systemError("write", errno));
  return static_cast<long>(count);
}

long UDPSocket::read(void* data, size_t capacity, Address* address, uint16_t* port,
                     std::string* error) {
  if (!usable("read", error)) return -1;
  sockaddr_in peer;
  socklen_t length;
  ssize_t count;
  do {
    length = sizeof peer;
    // MSG_TRUNC makes the call return the datagram's real size, so a cut one is noticed.
    count =
        ::recvfrom(m_fd, data, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&peer), &length);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return failCount(error, systemError("read", errno));
  // With MSG_TRUNC, a count of 1500 against a capacity of 1024 means the datagram was cut to 1024
  // bytes. It is still consumed, but reported as an error.
  if (static_cast<size_t>(count) > capacity)
    return failCount(error, "read: datagram of " + std::to_string(count) +
                                " bytes is larger than " + std::to_string(capacity));
  // The sender is stored only on success, so a failed read leaves *address and *port as they were.
  fromSockaddr(peer, address, port);
  return static_cast<long>(count);
}

}  // namespace Network
}  // namespace DUNE
