/*
 * A TCP stream socket on the shared Socket base: listen and accept on the server side, connect on
 * the client side, options and time-outs, and blocking reads and writes. Blocking calls are
 * retried or waited out after a signal interrupts them. Failures come back as false, null or -1,
 * with text in *error when the caller asked for it.
 */
#include "dune/Network/TCPSocket.h"

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cmath>

#include "SocketAddress.h"
#include "SystemError.h"

namespace DUNE {
namespace Network {
namespace {

bool setOption(int fd, int level, int option, int value, const char* name, std::string* error) {
  if (::setsockopt(fd, level, option, &value, sizeof value) != 0)
    return fail(error, systemError(name, errno));
  return true;
}

bool setTimeout(int fd, int option, double seconds, const char* name, std::string* error) {
  // The negated comparison also rejects NaN, which fails every comparison; infinity is rejected
  // separately.
  if (!(seconds >= 0) || !std::isfinite(seconds))
    return fail(error, std::string(name) + ": invalid time-out");
  timeval limit;
  limit.tv_sec = static_cast<time_t>(seconds);
  // Whole seconds plus the remainder in microseconds: 1.25 gives tv_sec 1 and tv_usec 250000. Zero
  // means no time-out.
  limit.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(limit.tv_sec)) * 1e6);
  if (::setsockopt(fd, SOL_SOCKET, option, &limit, sizeof limit) != 0)
    return fail(error, systemError(name, errno));
  return true;
}

// A blocking connect interrupted by a signal goes on in the background: wait for its outcome.
int finishInterruptedConnect(int fd) {
  // POLLOUT becomes ready once the attempt finishes, whether it succeeded or failed; -1 waits
  // without limit.
  pollfd entry{fd, POLLOUT, 0};
  while (::poll(&entry, 1, -1) < 0)
    if (errno != EINTR) return errno;
  int outcome = 0;
  socklen_t length = sizeof outcome;
  // SO_ERROR holds the attempt's result: 0 when connected, otherwise the errno that connect would
  // have given.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &outcome, &length) != 0) return errno;
  return outcome;
}

}  // namespace

TCPSocket::TCPSocket() : Socket(SOCK_STREAM) {}

// Adopts a descriptor already returned by accept4 instead of creating a new socket.
TCPSocket::TCPSocket(int accepted_fd) : Socket(Adopt{accepted_fd}) {}

bool TCPSocket::listen(int backlog, std::string* error) {
  if (!usable("listen", error)) return false;
  if (::listen(m_fd, backlog) != 0) return fail(error, systemError("listen", errno));
  return true;
}

TCPSocket* TCPSocket::accept(Address* address, uint16_t* port, std::string* error) {
  if (!usable("accept", error)) return nullptr;
  sockaddr_in peer;
  socklen_t length = sizeof peer;
  int fd;
  do {
    // Reset on each try because accept4 overwrites it.
    length = sizeof peer;
    fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    fail(error, systemError("accept", errno));
    return nullptr;
  }
  fromSockaddr(peer, address, port);
  // The caller owns the returned socket and must delete it.
  return new TCPSocket(fd);
}

bool TCPSocket::connect(const Address& address, uint16_t port, std::string* error) {
  if (!usable("connect", error)) return false;
  if (!address.isValid()) return fail(error, "connect: invalid address");
  const sockaddr_in remote = toSockaddr(address, port);
  if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0) return true;
  // An interrupted connect is not called again but waited for; any other errno is itself the
  // outcome.
  const int outcome = errno == EINTR ? finishInterruptedConnect(m_fd) : errno;
  if (outcome != 0) return fail(error, systemError("connect", outcome));
  return true;
}

bool TCPSocket::setKeepAlive(bool enabled, std::string* error) {
  return usable("setKeepAlive", error) &&
         setOption(m_fd, SOL_SOCKET, SO_KEEPALIVE, enabled ? 1 : 0, "setKeepAlive", error);
}

bool TCPSocket::setNoDelay(bool enabled, std::string* error) {
  return usable("setNoDelay", error) &&
         setOption(m_fd, IPPROTO_TCP, TCP_NODELAY, enabled ? 1 : 0, "setNoDelay", error);
}

bool TCPSocket::setReceiveTimeout(double seconds, std::string* error) {
  return usable("setReceiveTimeout", error) &&
         setTimeout(m_fd, SO_RCVTIMEO, seconds, "setReceiveTimeout", error);
}

bool TCPSocket::setSendTimeout(double seconds, std::string* error) {
  return usable("setSendTimeout", error) &&
         setTimeout(m_fd, SO_SNDTIMEO, seconds, "setSendTimeout", error);
}

long TCPSocket::read(void* data, size_t capacity, std::string* error) {
  if (!usable("read", error)) return -1;
  // A zero capacity returns 0 without touching the socket, so 0 never stands for end of stream; a
  // peer that closed gives -1 with text.
  if (capacity == 0) return 0;
  ssize_t count;
  do {
    count = ::recv(m_fd, data, capacity, 0);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return failCount(error, systemError("read", errno));
  if (count == 0) return failCount(error, "read: connection closed by peer");
  return static_cast<long>(count);
}

long TCPSocket::write(const void* data, size_t length, std::string* error) {
  if (!usable("write", error)) return -1;
  const char* bytes = static_cast<const char*>(data);
  size_t sent = 0;
  // send may take only part of the buffer, so the loop sends the remainder until all of it is
  // gone; the result is length or -1.
  while (sent < length) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE signal.
    const ssize_t count = ::send(m_fd, bytes + sent, length - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return failCount(error, systemError("write", errno));
    sent += static_cast<size_t>(count);
  }
  return static_cast<long>(length);
}

}  // namespace Network
}  // namespace DUNE
