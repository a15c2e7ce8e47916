/*
 * Runs the board link's TCP side. The connect thread opens the loopback listener and accepts one
 * client at a time. The reader thread feeds that client's bytes to the reassembler and keeps the
 * newest valid command. The application thread packs and writes telemetry frames. The client
 * descriptor, writer, last command and counters change only under the lock, and each wait is
 * bounded by kPollMilliseconds so that a quit request ends the loops.
 */
#include "_870server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kBacklog = 5;
constexpr char kRule[] = "--------------------";

std::string failureText(const char* step) {
  // errno must be read before another call changes it, so this text is built right after the
  // failing step.
  return std::string(step) + ": " + std::strerror(errno);
}

// Errors after which accept is simply tried again: a signal, or a connection that was reset or
// became unreachable before it was taken.
bool acceptErrorIsTransient(int error) {
  switch (error) {
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
      return true;
    default:
      // Any other error falls back to socketio's own list; one that is not on it ends the wait
      // with kFailed.
      return socketio::isTransient(error);
  }
}

}  // namespace

_870server::~_870server() {
  if (lfd >= 0) close(lfd);
  if (cfd >= 0) close(cfd);
}

bool _870server::_870_startServer(int port, std::string& failure) {
  std::printf("%s\n", kRule);
  std::fflush(stdout);
  // The board link connects only on the loopback address.
  lfd = socketio::openListener(socketio::Endpoint::loopback(static_cast<uint16_t>(port)), kBacklog,
                               &failure);
  if (lfd < 0) return false;
  // The port is read back from the socket, so a request for port 0 reports the port the system
  // picked.
  m_listening_port = socketio::localPort(lfd);
  return true;
}

_870server::AcceptOutcome _870server::acceptClient(const QuitRequested& quit,
                                                   std::string& failure) {
  while (!quit()) {
    const socketio::Wait ready = socketio::waitFor(lfd, POLLIN, kPollMilliseconds);
    if (ready == socketio::Wait::Failed) {
      failure = failureText("poll");
      return AcceptOutcome::kFailed;
    }
    // A timeout loops back, so the quit check runs at least every 100 ms.
    if (ready == socketio::Wait::TimedOut) continue;
    socketio::Endpoint peer;
    const int client = socketio::acceptClient(lfd, &peer);
    if (client < 0) {
      if (acceptErrorIsTransient(errno)) continue;
      failure = failureText("accept");
      return AcceptOutcome::kFailed;
    }
    {
      // Client, writer and command are switched together under the lock, so postInfo never writes
      // to the new client with state left from the old one.
      std::lock_guard<std::mutex> guard(m_lock);
      cfd = client;
      m_writer.reset();
      _870cmd = AUVCmd();  // nothing is commanded until this client's first valid frame
    }
    // Bytes left over from the previous client must not join this client's first frame.
    m_reassembler.reset();
    std::printf("%s\n", kRule);
    std::printf("client ip is %s,port is %d\n", peer.host().c_str(), int(peer.port()));
    std::fflush(stdout);
    return AcceptOutcome::kAccepted;
  }
  return AcceptOutcome::kQuit;
}

void _870server::listenInfo(const QuitRequested& quit, const BadFramesHandler& bad_frames) {
  int client;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The descriptor is copied once; the loop reads through the copy without holding the lock.
    client = cfd;
  }
  while (client >= 0 && !quit()) {
    size_t received = 0;
    const socketio::Read result =
        socketio::readWithin(client, recvbuf, sizeof(recvbuf), kPollMilliseconds, &received);
    // Idle means a slice passed without data; the loop goes back to the quit check.
    if (result == socketio::Read::Idle) continue;
    if (result == socketio::Read::Closed) break;  // end of stream or a read error: it has gone

    // When one read completes several frames, only the newest one updates the command.
    const benchboard::CommandFrameReassembler::Result found = m_reassembler.feed(recvbuf, received);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // Every read with data counts, even one that completes no frame.
      ++_870_recive;
      if (found.found) _870cmd = benchboard::decodeAUVCmd(found.newest);
    }
    if (found.found) {
      std::fputs(benchboard::formatCommandFrame(found.newest).c_str(), stdout);
      std::fflush(stdout);
    }
    // The handler runs after the lock is released, so it may take time without stalling postInfo.
    if (found.bad_crc > 0 && bad_frames) bad_frames(found.bad_crc);
  }
  // Whatever ended the loop, including a quit, the client is closed and the command reset.
  closeClient();
}

bool _870server::postInfo() {
  // Packing happens before the lock, because the source and buffer belong to the application
  // thread.
  boardframes::writeTelemetryFrame(embeddedInfoSrc, embeddedBuffer);
  std::lock_guard<std::mutex> guard(m_lock);
  // No client (cfd -1) or any write result other than Sent counts as a skipped frame.
  if (cfd >= 0 && m_writer.write(cfd, embeddedBuffer, sizeof(embeddedBuffer)) ==
                      socketio::FrameWriter::Result::Sent)
    return true;
  ++m_skipped_frames;
  return false;
}

AUVCmd _870server::lastCommand() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return _870cmd;
}

uint32_t _870server::readCount() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return _870_recive;
}

uint32_t _870server::skippedFrames() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_skipped_frames;
}

void _870server::closeClient() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (cfd >= 0) close(cfd);
  // With cfd -1, later postInfo calls skip their frames until a new client is accepted.
  cfd = -1;
  m_writer.reset();
  _870cmd = AUVCmd();  // the actuators go back to rest when the board link leaves
}
