// The suite's one socket layer over IPv4: waiting for readiness, stream sockets (a listener
// and its steps, accept, a connect with a bounded wait, reads for reader threads, and a writer
// that only ever puts whole frames on a stream and never blocks) and datagram sockets. Every
// socket it opens is non-blocking and close-on-exec; no call raises SIGPIPE. Addresses are
// `Endpoint`s (Ipv4Address.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Ipv4Address.h"

namespace socketio {

// True for the errors after which a non-blocking call is simply tried again later.
bool isTransient(int error);

enum class Wait { Ready, TimedOut, Failed };
// Waits at most `timeout_ms` (0: only looks) for `events` (POLLIN, POLLOUT) on fd. A signal
// counts as TimedOut; Failed leaves the reason in errno.
Wait waitFor(int fd, short events, int timeout_ms);

// A new non-blocking IPv4 stream socket (close-on-exec), or -1.
int openStream();
// Connects fd to `to`, waiting at most `timeout_ms` for the handshake (a datagram socket only
// takes `to` as its peer, at once, sending nothing). False when not connected, with the reason
// in errno (ETIMEDOUT when the wait ran out); a stream socket is then unusable and must be
// closed.
bool connectWithin(int fd, const Endpoint& to, int timeout_ms);

// Binds fd to `local` (port 0: the system picks one): the address it is then bound to, or
// nothing with the reason in errno.
std::optional<Endpoint> bindTo(int fd, const Endpoint& local);

// The steps of a listener, for a caller that reports each on its own: setReuseAddress, before
// the bind, so that a connection of an earlier run that is still closing does not block the
// port (a live listener on it still does); bindTo; listenOn (false with the reason in errno).
void setReuseAddress(int fd);
bool listenOn(int fd, int backlog);
// A non-blocking listener on `local`: openStream, setReuseAddress, bindTo and listenOn. -1 on
// failure, with the failing step and the system's text in *failure ("socket: ...",
// "bind: ...", "listen: ...").
int openListener(const Endpoint& local, int backlog, std::string* failure);
// Takes the next connection waiting at `listener`: a non-blocking, close-on-exec socket, with
// the peer's address in *peer when asked; -1 with the reason in errno (EAGAIN: none waiting).
int acceptClient(int listener, Endpoint* peer = nullptr);

// The address fd is bound to; nothing when it cannot be read.
std::optional<Endpoint> localEndpoint(int fd);
// The local port fd is bound to; 0 when it is not bound or cannot be read.
uint16_t localPort(int fd);

// Closes fd when it is one (>= 0).
void closeSocket(int fd);
// Ends both directions of a connected socket, waking a reader waiting on it.
void shutdownSocket(int fd);

enum class Read { Data, Idle, Closed };
// Waits at most `timeout_ms` for bytes and reads up to `capacity` of them. Data: *count bytes
// (at least one); Idle: nothing yet; Closed: the peer closed the connection, or it failed.
Read readWithin(int fd, uint8_t* buffer, size_t capacity, int timeout_ms, size_t* count);

// One read of what has arrived, without waiting: the count (> 0), 0 when nothing is there
// yet, -1 when the peer has closed the connection or it failed.
long readReady(int fd, void* buffer, size_t capacity);
// Writes all `length` bytes, waiting at most `seconds` in all for the peer to take them;
// false on failure, or when a wait runs out of time (errno ETIMEDOUT) even if the peer would
// take more bytes by then.
bool writeWithin(int fd, const void* data, size_t length, double seconds);
// Puts a descriptor into non-blocking mode; false on failure.
bool setNonBlocking(int fd);

// Bytes written to fd that the peer has not yet acknowledged (unsent or in flight); 0 when it
// cannot be read.
size_t queuedBytes(int fd);
// Asks for a send or a receive buffer of about `bytes` (the system applies its own minimum).
void setSendBuffer(int fd, int bytes);
void setReceiveBuffer(int fd, int bytes);
// Makes closing fd reset the connection (the peer sees an error) instead of ending the stream.
void setResetOnClose(int fd);

// A new non-blocking IPv4 datagram socket (close-on-exec), or -1. Bind it (bindTo) to receive
// on a port of its own; connect it (connectWithin) to learn the local address of the route.
int openDatagram();
// Sends one datagram to `to` without waiting; true when it went out whole.
bool sendDatagram(int fd, const void* data, size_t length, const Endpoint& to);
// Takes one waiting datagram without waiting, cut to `capacity`: the bytes taken (0 for an
// empty datagram), with the sender in *from when asked; -1 when none is waiting or the socket
// failed.
long receiveDatagram(int fd, void* buffer, size_t capacity, Endpoint* from = nullptr);

// Writes frames to a non-blocking stream so that the peer always sees whole frames: a frame is
// written whole, or, when the socket is full, not at all; the rest of a frame that went out
// only in part is sent before anything else. With a queue limit, a frame is also left out when,
// with it, more than `queue_limit` bytes would wait unacknowledged in the socket: a peer that
// stops reading is then sent no more than that, to be read as old frames once it reads again.
class FrameWriter {
 public:
  enum class Result { Sent, Dropped, Failed };

  explicit FrameWriter(size_t queue_limit = 0) : queueLimit(queue_limit) {}

  // Sent: the frame was handed to the socket (whole, or in part with the rest kept for the
  // next call). Dropped: nothing of this frame was written. Failed: the connection is broken.
  Result write(int fd, const uint8_t* frame, size_t length);
  // Sends what is left of a frame that went out in part; false on a broken connection.
  bool flush(int fd);
  // Forgets a pending rest (after the connection is closed).
  void reset() { pending.clear(); }
  size_t pendingBytes() const { return pending.size(); }

 private:
  size_t queueLimit;             // 0: no limit
  std::vector<uint8_t> pending;  // unsent rest of the last frame, at most one frame
};

}  // namespace socketio
