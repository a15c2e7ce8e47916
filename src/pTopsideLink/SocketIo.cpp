/*
 * Thin wrappers over recv, send, poll and fcntl for the console sockets. readReady and writeWithin
 * pass MSG_DONTWAIT on every call, so neither blocks even on a descriptor still in blocking mode.
 * Only writeWithin waits, through poll, against one deadline set for the whole buffer.
 */
#include "SocketIo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

namespace topside {

long readReady(int fd, void* buffer, size_t capacity) {
  while (true) {
    const ssize_t count = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
    if (count > 0) return static_cast<long>(count);
    // A zero-byte recv means the peer closed, unless nothing was asked for, in which case it means
    // nothing has arrived.
    if (count == 0) return capacity == 0 ? 0 : -1;
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  }
}

bool writeWithin(int fd, const void* data, size_t length, double seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(seconds > 0 ? seconds : 0));
  const char* bytes = static_cast<const char*>(data);
  size_t sent = 0;
  while (sent < length) {
    const ssize_t count = ::send(fd, bytes + sent, length - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (count > 0) {
      sent += static_cast<size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Only whole milliseconds count: less than 1 ms left counts as none. With seconds of 0 or
    // below, only the first send attempt is made.
    if (left <= 0) return false;
    pollfd entry{fd, POLLOUT, 0};
    if (::poll(&entry, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
  }
  return true;
}

bool setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace topside
