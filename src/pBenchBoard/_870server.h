// The board side of the TCP connection to the board link: a listener on the loopback address,
// one client at a time, command frames read from it and telemetry frames written to it.
//
// Threads: the connect thread runs _870_startServer and acceptClient, the reader thread
// listenInfo, the application thread postInfo and the read-backs. The client socket, the last
// command and the counters are guarded by one lock; the listener and the receive buffer belong
// to the connect and the reader thread. Blocking waits poll in short slices so that a quit
// request ends them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "AUVCmd.h"
#include "BoardFrames.h"
#include "CommandFrameReassembler.h"
#include "SocketIo.h"

class _870server {
 public:
  enum class AcceptOutcome { kAccepted, kQuit, kFailed };
  using QuitRequested = std::function<bool()>;
  using BadFramesHandler = std::function<void(unsigned count)>;

  // Longest single wait of a worker, so a quit request is seen soon.
  static constexpr int kPollMilliseconds = 100;

  _870server() = default;
  ~_870server();  // closes both sockets; the threads that use them are joined before
  _870server(const _870server&) = delete;
  _870server& operator=(const _870server&) = delete;

  // Creates the listener on 127.0.0.1:port (0: a free port) with address reuse, backlog 5.
  // False on failure, with the step and the system's text in `failure` ("bind: ...").
  bool _870_startServer(int port, std::string& failure);
  // The listener's port; 0 until it listens.
  int listeningPort() const { return m_listening_port; }

  // Waits for the next client. A signal, or a connection that went away before it was taken,
  // is retried. kFailed carries "accept: <text>" (or "poll: <text>" when the wait itself
  // failed) in `failure`.
  AcceptOutcome acceptClient(const QuitRequested& quit, std::string& failure);

  // Reads the client until the end of the stream, a read error or a quit request, then closes
  // it. Each read with data is counted; the newest valid frame it completes becomes the last
  // command and is printed; frames with a bad CRC are dropped and passed to `bad_frames`.
  void listenInfo(const QuitRequested& quit, const BadFramesHandler& bad_frames);

  // Packs embeddedInfoSrc into the 59-byte frame and writes it whole, without blocking (see
  // socketio::FrameWriter). A frame that cannot be written now is skipped (false; also with no
  // client).
  bool postInfo();

  // Closes the client (one that has gone, or cannot be served); the last command goes back to
  // its start values.
  void closeClient();

  AUVCmd lastCommand() const;
  uint32_t readCount() const;      // reads that returned data, over all clients
  uint32_t skippedFrames() const;  // telemetry frames left out because the client was full

  AUVEmbedded embeddedInfoSrc;  // the next telemetry frame's fields (application thread)

 private:
  int lfd = -1;  // listener (connect thread)
  std::atomic<int> m_listening_port{0};

  mutable std::mutex m_lock;  // guards the members below
  int cfd = -1;               // the client; closed only by the reader thread
  AUVCmd _870cmd;             // the last valid command frame of the current client
  uint32_t _870_recive = 0;   // reads that returned data
  uint32_t m_skipped_frames = 0;
  socketio::FrameWriter m_writer;  // whole telemetry frames to the client

  uint8_t embeddedBuffer[kTelemetryFrameSize] = {};   // application thread
  uint8_t recvbuf[65535] = {};                        // reader thread
  benchboard::CommandFrameReassembler m_reassembler;  // reader thread (reset on accept)
};
