#include "_870server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kBacklog = 5;
constexpr char kRule[] = "--------------------";

std::string failureText(const char* step) {
  return std::string(step) + ": " + std::strerror(errno);
}

// Errors after which accept is simply tried again: a signal, or a connection that was reset or
// became unreachable before it was taken.
bool acceptErrorIsTransient(int error) {
  switch (error) {
    case EINTR:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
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
      return false;
  }
}

// Waits at most `milliseconds` for `events` on fd: 1 ready, 0 not yet, -1 error (errno).
int waitFor(int fd, short events, int milliseconds) {
  pollfd entry{fd, events, 0};
  const int ready = poll(&entry, 1, milliseconds);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  return ready > 0 ? 1 : 0;
}

}  // namespace

_870server::~_870server() {
  if (lfd >= 0) close(lfd);
  if (cfd >= 0) close(cfd);
}

bool _870server::_870_startServer(int port, std::string& failure) {
  std::printf("%s\n", kRule);
  std::fflush(stdout);
  lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (lfd < 0) {
    failure = failureText("socket");
    return false;
  }
  // A connection of an earlier run that is still closing must not block the restart; a live
  // listener on the port still makes bind fail.
  const int reuse = 1;
  setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // the board link connects only there
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(lfd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    failure = failureText("bind");
    return false;
  }
  if (listen(lfd, kBacklog) != 0) {
    failure = failureText("listen");
    return false;
  }
  socklen_t length = sizeof(address);
  if (getsockname(lfd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    m_listening_port = ntohs(address.sin_port);
  return true;
}

_870server::AcceptOutcome _870server::acceptClient(const QuitRequested& quit,
                                                   std::string& failure) {
  while (!quit()) {
    const int ready = waitFor(lfd, POLLIN, kPollMilliseconds);
    if (ready < 0) {
      failure = failureText("accept");
      return AcceptOutcome::kFailed;
    }
    if (ready == 0) continue;
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    const int client = accept4(lfd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (client < 0) {
      if (acceptErrorIsTransient(errno)) continue;
      failure = failureText("accept");
      return AcceptOutcome::kFailed;
    }
    {
      std::lock_guard<std::mutex> guard(m_lock);
      cfd = client;
      m_unsent.clear();
    }
    m_reassembler.reset();
    char peer_address[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &peer.sin_addr, peer_address, sizeof(peer_address));
    std::printf("%s\n", kRule);
    std::printf("client ip is %s,port is %d\n", peer_address, int(ntohs(peer.sin_port)));
    std::fflush(stdout);
    return AcceptOutcome::kAccepted;
  }
  return AcceptOutcome::kQuit;
}

void _870server::listenInfo(const QuitRequested& quit, const BadFramesHandler& bad_frames) {
  int client;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    client = cfd;
  }
  while (client >= 0 && !quit()) {
    const int ready = waitFor(client, POLLIN, kPollMilliseconds);
    if (ready < 0) break;
    if (ready == 0) continue;
    const ssize_t received = recv(client, recvbuf, sizeof(recvbuf), 0);
    if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (received <= 0) break;  // end of stream or a read error: the client has gone

    const CommandFrameReassembler::Result found =
        m_reassembler.feed(recvbuf, static_cast<size_t>(received));
    {
      std::lock_guard<std::mutex> guard(m_lock);
      ++_870_recive;
      if (found.found) _870cmd = decodeAUVCmd(found.newest);
    }
    if (found.found) {
      std::fputs(formatCommandFrame(found.newest).c_str(), stdout);
      std::fflush(stdout);
    }
    if (found.bad_crc > 0 && bad_frames) bad_frames(found.bad_crc);
  }
  closeClient();
}

bool _870server::postInfo() {
  boardframes::writeTelemetryFrame(embeddedInfoSrc, embeddedBuffer);
  std::lock_guard<std::mutex> guard(m_lock);
  if (cfd < 0) return false;
  constexpr int kFlags = MSG_DONTWAIT | MSG_NOSIGNAL;
  if (!m_unsent.empty()) {
    const ssize_t sent = send(cfd, m_unsent.data(), m_unsent.size(), kFlags);
    if (sent > 0) m_unsent.erase(m_unsent.begin(), m_unsent.begin() + sent);
  }
  const ssize_t sent = m_unsent.empty() && waitFor(cfd, POLLOUT, 0) == 1
                           ? send(cfd, embeddedBuffer, sizeof(embeddedBuffer), kFlags)
                           : -1;
  if (sent <= 0) {
    ++m_skipped_frames;
    return false;
  }
  if (static_cast<size_t>(sent) < sizeof(embeddedBuffer))
    m_unsent.assign(embeddedBuffer + sent, embeddedBuffer + sizeof(embeddedBuffer));
  return true;
}

bool _870server::hasClient() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return cfd >= 0;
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
  cfd = -1;
  m_unsent.clear();
}
