// Socket operations of the board connection: a non-blocking IPv4 stream socket, a connect with a
// bounded wait, whole-frame writes that never block, and waiting reads for the reader thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hulllink {

struct BoardEndpoint {
  std::string ipv4 = "127.0.0.1";
  uint16_t port = 8001;
};

// A new non-blocking IPv4 stream socket (close-on-exec), or -1.
int openBoardSocket();
// Connects `fd` to the endpoint, waiting at most `timeout_ms` for the handshake. Returns 0 when
// connected, else -1 (the socket is then unusable and must be closed).
int connectBoardSocket(int fd, const BoardEndpoint& endpoint, int timeout_ms);
void closeBoardSocket(int fd);
// Ends both directions of a connected socket, waking a reader blocked on it.
void shutdownBoardSocket(int fd);

enum class ReadResult { Data, Idle, Closed };
// Waits up to `timeout_ms` for bytes and reads up to `capacity` of them. Data: *count bytes read
// (at least one); Idle: nothing yet; Closed: the peer closed the connection or it failed.
ReadResult readBoardSocket(int fd, uint8_t* buffer, size_t capacity, int timeout_ms, size_t* count);

// Writes frames to a non-blocking socket so that the peer always sees whole frames: a frame is
// written whole, or, when the socket is full, not at all; the rest of a frame that went out only
// in part is sent before anything else. No write raises SIGPIPE.
class FrameWriter {
 public:
  enum class Result { Sent, Dropped, Failed };
  // Sent: the frame was handed to the socket (whole, or in part with the rest kept for the next
  // call). Dropped: the socket was full, nothing of this frame was written. Failed: the
  // connection is broken.
  Result write(int fd, const uint8_t* frame, size_t length);
  // Forgets a pending rest (after the connection is closed).
  void reset() { pending.clear(); }
  size_t pendingBytes() const { return pending.size(); }

 private:
  // Sends as much of `pending` as the socket takes; false on a broken connection.
  bool flushPending(int fd);

  std::vector<uint8_t> pending;  // unsent rest of the last frame, at most one frame
};

}  // namespace hulllink
