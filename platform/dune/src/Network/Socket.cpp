/*
 * Owns one IPv4 socket descriptor from creation until the destructor closes it. A failed creation
 * is kept as text, and the methods shown call usable() first, so their error names both the
 * operation and the creation failure.
 */
#include "dune/Network/Socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "SocketAddress.h"
#include "SystemError.h"

namespace DUNE {
namespace Network {

Socket::Socket(int type) {
  // SOCK_CLOEXEC keeps the descriptor from leaking into programs started by exec.
  m_fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (m_fd < 0) m_open_error = systemError("socket", errno);
}

Socket::~Socket() {
  if (m_fd >= 0) ::close(m_fd);
}

bool Socket::usable(const char* operation, std::string* error) const {
  if (m_fd >= 0) return true;
  return fail(error, std::string(operation) + ": socket not open (" + m_open_error + ")");
}

bool Socket::bind(uint16_t port, const Address& address, bool reuse, std::string* error) {
  if (!usable("bind", error)) return false;
  if (!address.isValid()) return fail(error, "bind: invalid address");
  // SO_REUSEADDR is written whether reuse is true or false, so false also clears a value set
  // earlier on this socket.
  const int on = reuse ? 1 : 0;
  if (::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
    return fail(error, systemError("bind", errno));
  const sockaddr_in local = toSockaddr(address, port);
  if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    return fail(error, systemError("bind", errno));
  return true;
}

uint16_t Socket::getLocalPort(std::string* error) const {
  if (!usable("getsockname", error)) return 0;
  sockaddr_in local;
  socklen_t length = sizeof local;
  if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    fail(error, systemError("getsockname", errno));
    return 0;
  }
  uint16_t port = 0;
  // Only the port is wanted; the null address pointer makes fromSockaddr skip the address.
  fromSockaddr(local, nullptr, &port);
  return port;
}

}  // namespace Network
}  // namespace DUNE
