/*
 * Wraps the board connection's socket calls: a non-blocking socket, a connect bounded by poll, and
 * reads that wait with poll before a non-blocking receive. FrameWriter sends through sendSome and
 * keeps the unsent rest of a frame in its own buffer, so that rest goes out before any newer
 * frame.
 */
#include "BoardSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace hulllink {

namespace {
// EINTR is counted with the would-block codes, so an interrupted call reports nothing done instead
// of a broken connection.
bool wouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// Sends without blocking and without SIGPIPE: bytes written, 0 when the socket is full, -1 when
// the connection is broken.
ssize_t sendSome(int fd, const uint8_t* bytes, size_t length) {
  const ssize_t written = ::send(fd, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (written >= 0) return written;
  return wouldBlock(errno) ? 0 : -1;
}
}  // namespace

int openBoardSocket() {
  return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

int connectBoardSocket(int fd, const BoardEndpoint& endpoint, int timeout_ms) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  if (::inet_pton(AF_INET, endpoint.ipv4.c_str(), &address.sin_addr) != 1) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
  // The non-blocking connect returns EINPROGRESS while the handshake runs. Writability within the
  // timeout, then SO_ERROR, decide the outcome, and a poll timeout counts as failure.
  if (errno != EINPROGRESS) return -1;
  pollfd waiting{fd, POLLOUT, 0};
  if (::poll(&waiting, 1, timeout_ms) != 1) return -1;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return -1;
  return 0;
}

void closeBoardSocket(int fd) {
  if (fd >= 0) ::close(fd);
}

void shutdownBoardSocket(int fd) {
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

ReadResult readBoardSocket(int fd, uint8_t* buffer, size_t capacity, int timeout_ms,
                           size_t* count) {
  pollfd waiting{fd, POLLIN, 0};
  const int ready = ::poll(&waiting, 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? ReadResult::Idle : ReadResult::Closed;
  if (ready == 0) return ReadResult::Idle;
  const ssize_t received = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
  if (received > 0) {
    *count = static_cast<size_t>(received);
    return ReadResult::Data;
  }
  // A zero-byte receive is the peer's orderly close, so it falls through to Closed.
  if (received < 0 && wouldBlock(errno)) return ReadResult::Idle;
  return ReadResult::Closed;
}

bool FrameWriter::flushPending(int fd) {
  const ssize_t written = sendSome(fd, pending.data(), pending.size());
  if (written < 0) return false;
  pending.erase(pending.begin(), pending.begin() + written);
  return true;
}

FrameWriter::Result FrameWriter::write(int fd, const uint8_t* frame, size_t length) {
  if (!pending.empty()) {
    if (!flushPending(fd)) return Result::Failed;
    // A rest that still did not fit means the socket is full, so the new frame is dropped and its
    // bytes never interleave with the previous frame's.
    if (!pending.empty()) return Result::Dropped;
  }
  const ssize_t written = sendSome(fd, frame, length);
  if (written < 0) return Result::Failed;
  if (written == 0) return Result::Dropped;
  // A 40-byte frame with 25 bytes written leaves 15 in pending, to be sent first on the next call.
  pending.assign(frame + written, frame + length);
  return Result::Sent;
}

}  // namespace hulllink
