/*
 * Wraps the Linux IPv4 socket calls for the rest of the suite. Every socket opened or accepted
 * here is non-blocking and close-on-exec, and every send passes MSG_NOSIGNAL, so a broken peer
 * shows up as a failed result rather than SIGPIPE. Addresses go to the system through toSystem and
 * come back through fromSystem, which convert between host and network byte order. openListener
 * chains openStream, setReuseAddress, bindTo and listenOn, and closes the descriptor when a later
 * step fails. FrameWriter keeps at most one partly sent frame in pending; that rest belongs to the
 * connection it was cut from, so reset is needed before the writer serves another one.
 */
#include "SocketIo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace socketio {

namespace {
// Must run right after the failing call, before anything else can overwrite errno; openListener
// builds the text before close(fd) for that reason.
std::string failureText(const char* step) {
  return std::string(step) + ": " + std::strerror(errno);
}

sockaddr_in toSystem(const Endpoint& endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port());
  address.sin_addr.s_addr = htonl(endpoint.address());
  return address;
}

Endpoint fromSystem(const sockaddr_in& address) {
  return Endpoint(ntohl(address.sin_addr.s_addr), ntohs(address.sin_port));
}

const sockaddr* asSystem(const sockaddr_in& address) {
  return reinterpret_cast<const sockaddr*>(&address);
}

// Sends without blocking: bytes written, 0 when the socket is full, -1 when the connection is
// broken.
ssize_t sendSome(int fd, const uint8_t* bytes, size_t length) {
  // MSG_DONTWAIT keeps this from blocking even on a descriptor opened in blocking mode;
  // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE.
  const ssize_t written = ::send(fd, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (written >= 0) return written;
  // EAGAIN and EINTR mean nothing went out this time; returning 0 lets callers treat it as a full
  // socket rather than a broken one.
  return isTransient(errno) ? 0 : -1;
}
}  // namespace

bool isTransient(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

Wait waitFor(int fd, short events, int timeout_ms) {
  pollfd entry{fd, events, 0};
  const int ready = ::poll(&entry, 1, timeout_ms);
  // A signal that interrupts poll counts as TimedOut, so a caller's loop simply waits again
  // instead of giving up on the socket.
  if (ready < 0) return errno == EINTR ? Wait::TimedOut : Wait::Failed;
  return ready == 0 ? Wait::TimedOut : Wait::Ready;
}

int openStream() {
  return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

bool connectWithin(int fd, const Endpoint& to, int timeout_ms) {
  const sockaddr_in address = toSystem(to);
  // A non-blocking stream connect normally fails with EINPROGRESS; a datagram socket, or a connect
  // that completes at once, returns true here without waiting.
  if (::connect(fd, asSystem(address), sizeof address) == 0) return true;
  if (errno != EINPROGRESS) return false;
  const Wait wait = waitFor(fd, POLLOUT, timeout_ms);
  // Gives the caller a reason in errno for the timeout; a Failed wait keeps the errno poll left.
  if (wait == Wait::TimedOut) errno = ETIMEDOUT;
  if (wait != Wait::Ready) return false;
  int error = 0;
  socklen_t length = sizeof error;
  // Writability after a non-blocking connect only says the handshake ended; SO_ERROR holds the
  // outcome, copied into errno so a refusal reads as ECONNREFUSED.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
  errno = error;
  return error == 0;
}

void setReuseAddress(int fd) {
  const int reuse = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
}

std::optional<Endpoint> bindTo(int fd, const Endpoint& local) {
  const sockaddr_in address = toSystem(local);
  if (::bind(fd, asSystem(address), sizeof address) != 0) return std::nullopt;
  // Reads the address back, so a requested port 0 returns the port the system picked.
  return localEndpoint(fd);
}

bool listenOn(int fd, int backlog) {
  return ::listen(fd, backlog) == 0;
}

int openListener(const Endpoint& local, int backlog, std::string* failure) {
  const int fd = openStream();
  if (fd < 0) {
    if (failure != nullptr) *failure = failureText("socket");
    return -1;
  }
  setReuseAddress(fd);
  const char* failedStep = nullptr;
  if (!bindTo(fd, local)) {
    failedStep = "bind";
  } else if (!listenOn(fd, backlog)) {
    failedStep = "listen";
  }
  // listen is only tried after a successful bind, so failedStep names the single step that failed.
  if (failedStep == nullptr) return fd;
  if (failure != nullptr) *failure = failureText(failedStep);
  ::close(fd);
  return -1;
}

int acceptClient(int listener, Endpoint* peer) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // accept4 sets the flags on the new socket in the same call, with no separate fcntl step.
  const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0 && peer != nullptr) *peer = fromSystem(address);
  return fd;
}

std::optional<Endpoint> localEndpoint(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // A socket of another family is reported as nothing, since sockaddr_in cannot describe it.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      address.sin_family != AF_INET)
    return std::nullopt;
  return fromSystem(address);
}

uint16_t localPort(int fd) {
  const std::optional<Endpoint> local = localEndpoint(fd);
  return local ? local->port() : 0;
}

void closeSocket(int fd) {
  if (fd >= 0) ::close(fd);
}

void shutdownSocket(int fd) {
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

Read readWithin(int fd, uint8_t* buffer, size_t capacity, int timeout_ms, size_t* count) {
  // A failed poll is reported as Closed, so a reader thread stops instead of retrying forever.
  switch (waitFor(fd, POLLIN, timeout_ms)) {
    case Wait::TimedOut:
      return Read::Idle;
    case Wait::Failed:
      return Read::Closed;
    case Wait::Ready:
      break;
  }
  // Readiness from poll does not guarantee bytes are still there at recv, so this read must not
  // block either.
  const ssize_t received = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
  if (received > 0) {
    *count = static_cast<size_t>(received);
    return Read::Data;
  }
  // recv returning 0 is the peer's orderly close; any other non-transient error is treated the
  // same way.
  if (received < 0 && isTransient(errno)) return Read::Idle;
  return Read::Closed;
}

size_t queuedBytes(int fd) {
  int queued = 0;
  // A failed ioctl or a negative count reads as an empty queue, so a queue limit then weighs only
  // the frame itself.
  if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<size_t>(queued);
}

void setSendBuffer(int fd, int bytes) {
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

void setReceiveBuffer(int fd, int bytes) {
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void setResetOnClose(int fd) {
  // l_onoff 1 with l_linger 0 makes close discard unsent data and send a reset.
  const linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

int openDatagram() {
  return ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

bool sendDatagram(int fd, const void* data, size_t length, const Endpoint& to) {
  const sockaddr_in address = toSystem(to);
  const ssize_t sent =
      ::sendto(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT, asSystem(address), sizeof address);
  // A partial send counts as failure, since the receiver would get a cut datagram.
  return sent >= 0 && static_cast<size_t>(sent) == length;
}

long receiveDatagram(int fd, void* buffer, size_t capacity, Endpoint* from) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ssize_t received;
  // Only EINTR is retried; EAGAIN (nothing waiting) returns -1 just like a socket error.
  do {
    received = ::recvfrom(fd, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&address),
                          &length);
  } while (received < 0 && errno == EINTR);
  if (received < 0) return -1;
  if (from != nullptr) *from = fromSystem(address);
  return static_cast<long>(received);
}

bool FrameWriter::flush(int fd) {
  if (pending.empty()) return true;
  const ssize_t written = sendSome(fd, pending.data(), pending.size());
  if (written < 0) return false;
  // Removes what went out: a 48-byte rest with 20 written leaves 28 for the next flush; 0 written
  // leaves it unchanged.
  pending.erase(pending.begin(), pending.begin() + written);
  return true;
}

FrameWriter::Result FrameWriter::write(int fd, const uint8_t* frame, size_t length) {
  if (!flush(fd)) return Result::Failed;
  // A rest still waiting means the socket is still full; the new frame is dropped whole so it
  // never starts behind an unfinished frame.
  if (!pending.empty()) return Result::Dropped;
  // Example: limit 4096, 4000 bytes unacknowledged, 120-byte frame: 4120 > 4096, so it is dropped
  // before any byte is written.
  if (queueLimit > 0 && queuedBytes(fd) + length > queueLimit) return Result::Dropped;
  const ssize_t written = sendSome(fd, frame, length);
  if (written < 0) return Result::Failed;
  // With nothing written the frame is dropped, not stored whole in pending; a zero-length frame
  // falls through and counts as Sent.
  if (written == 0 && length > 0) return Result::Dropped;
  // pending is empty here, so this stores just the unsent tail: a 48-byte frame with 30 written
  // keeps 18 for flush.
  pending.assign(frame + written, frame + length);
  return Result::Sent;
}

long readReady(int fd, void* buffer, size_t capacity) {
  while (true) {
    const ssize_t count = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
    if (count > 0) return static_cast<long>(count);
    // recv returns 0 both for a closed peer and for a zero-byte request, so capacity tells them
    // apart.
    if (count == 0) return capacity == 0 ? 0 : -1;
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  }
}

bool writeWithin(int fd, const void* data, size_t length, double seconds) {
  using Clock = std::chrono::steady_clock;
  // A negative or zero time gives a deadline of now, so the first full socket ends the call with
  // ETIMEDOUT.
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
    // Rounds up, so 0.3 ms left still polls for 1 ms instead of 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd entry{fd, POLLOUT, 0};
    // Past the deadline poll is skipped and ready is 0, ending the call even if the socket could
    // take more.
    const int ready = left > 0 ? ::poll(&entry, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno != EINTR) return false;
    // Time is up: bytes that would fit now do not make the peer a reader again.
    if (ready == 0) {
      errno = ETIMEDOUT;
      return false;
    }
  }
  return true;
}

bool setNonBlocking(int fd) {
  // Reads the current flags first so adding O_NONBLOCK keeps the others.
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace socketio
