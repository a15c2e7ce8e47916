/*
 * IPv4 TCP helpers for resolving, listening, connecting with a timeout, and setting socket
 * options. NewSocket creates non-blocking, close-on-exec sockets. Failures return -1 or false,
 * with a message in error.
 */
#include "moos/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Ipv4Address.h"

namespace MOOS {
namespace Net {
namespace {

std::string Where(const std::string& host, int port) {
  return host + ":" + std::to_string(port);
}

// A non-blocking TCP socket for host:port, with the address resolved into `address`.
int NewSocket(const std::string& host, int port, sockaddr_in& address, std::string& error) {
  if (!ResolveIPv4(host, port, address, error)) return -1;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) error = std::string("socket: ") + std::strerror(errno);
  return fd;
}

}  // namespace

bool ResolveIPv4(const std::string& host, int port, sockaddr_in& address, std::string& error) {
  // Port 0 is allowed. Binding to it lets the system pick a port, which BoundPort then reports.
  if (port < 0 || port > 65535) {
    error = "invalid port " + std::to_string(port);
    return false;
  }
  // An empty host means "localhost".
  const int status = LookUpIPv4(host.empty() ? "localhost" : host, SOCK_STREAM,
                                static_cast<uint16_t>(port), address);
  if (status != 0) {
    error = "cannot resolve " + host + ": " + gai_strerror(status);
    return false;
  }
  return true;
}

int ListenTcp(const std::string& host, int port, std::string& error) {
  sockaddr_in address{};
  int fd = NewSocket(host, port, address, error);
  if (fd < 0) return -1;
  int on = 1;
  // SO_REUSEADDR lets a restart bind the port while old connections linger; its result is not
  // checked.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(fd, 128) != 0) {
    error = "cannot listen on " + Where(host, port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

int BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  return PortOf(address);
}

int ConnectTcp(const std::string& host, int port, int timeout_ms, std::string& error) {
  sockaddr_in address{};
  int fd = NewSocket(host, port, address, error);
  if (fd < 0) return -1;
  int result = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  // A non-blocking connect normally reports EINPROGRESS. The code waits up to timeout_ms for
  // writability, then reads the outcome from SO_ERROR; a negative timeout makes poll wait
  // indefinitely.
  if (result != 0 && errno == EINPROGRESS) {
    pollfd entry{fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&entry, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    int status = 0;
    socklen_t length = sizeof(status);
    if (ready == 0) {
      status = ETIMEDOUT;
    } else if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &length) != 0) {
      status = errno;
    }
    result = status == 0 ? 0 : -1;
    // Setting errno lets the message below use the same strerror for every failure path.
    errno = status;
  }
  if (result != 0) {
    error = "cannot connect to " + Where(host, port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  // Disables Nagle's algorithm so small frames are sent without delay.
  SetNoDelay(fd);
  return fd;
}

bool SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool SetNoDelay(int fd) {
  int on = 1;
  return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0;
}

// EINTR is grouped with the would-block codes, so callers simply retry.
bool WouldBlock(int error_number) {
  return error_number == EAGAIN || error_number == EWOULDBLOCK || error_number == EINTR;
}

}  // namespace Net
}  // namespace MOOS
