#include "DownloadService.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "ConfinedPath.h"
#include "SecondsText.h"
#include "SocketIo.h"

namespace topsidelink {

namespace {

constexpr int kBacklog = 5;

void printLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

sigset_t brokenPipeSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

// A downloader that takes nothing is asked again at least this often: the connection reports
// room only once a good part of its buffer is free, and any byte taken counts as progress.
constexpr std::chrono::milliseconds kRetrySlice{100};

// Longer than any transfer waits; a low floor rate and a large file may ask for more, which
// the clock cannot hold.
constexpr double kLongestWaitSeconds = 1e9;

std::chrono::steady_clock::duration durationOf(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(std::clamp(seconds, 0.0, kLongestWaitSeconds)));
}

}  // namespace

DownloadService::~DownloadService() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = true;
  }
  m_wake.notify_all();
  if (m_wakeFds[1] != -1) {
    const char stop = 1;
    (void)!::write(m_wakeFds[1], &stop, 1);
  }
  {
    // A transfer blocked on a downloader that does not read returns at once.
    std::lock_guard<std::mutex> guard(m_connectionLock);
    socketio::shutdownSocket(tcpSockConnect);
  }
  socketio::shutdownSocket(tcpSockFD);
  if (m_worker.joinable()) m_worker.join();
  for (int fd : {tcpSockConnect, tcpSockFD, m_wakeFds[0], m_wakeFds[1]})
    if (fd != -1) ::close(fd);
}

void DownloadService::open(uint16_t port) {
  if (tcpSockFD == -1) {
    // Non-blocking: the worker waits in poll; an accept must never block it past a vanished
    // connection.
    tcpSockFD = socketio::openStream();
    if (tcpSockFD == -1) {
      printLine("create socket error");
      return;
    }
  }
  if (tcpBindRet == -1) {
    socketio::setReuseAddress(tcpSockFD);
    tcpBindRet = socketio::bindTo(tcpSockFD, socketio::Endpoint::loopback(port)) ? 0 : -1;
    if (tcpBindRet == -1) {
      printLine("bind socket error");
      return;
    }
  }
  tcpListenRet = socketio::listenOn(tcpSockFD, kBacklog) ? 0 : -1;
  if (tcpListenRet == -1) {
    printLine("listen socket error");
    return;
  }
  if (m_worker.joinable() || ::pipe2(m_wakeFds, O_CLOEXEC) != 0) return;
  m_worker = std::thread([this] { tcpProcessThread(); });
}

bool DownloadService::setFloorRate(double bytesPerSecond) {
  if (m_worker.joinable()) return false;
  m_limits.floorBytesPerSecond = bytesPerSecond;
  return true;
}

uint16_t DownloadService::localPort() const {
  return isListening() ? socketio::localPort(tcpSockFD) : 0;
}

bool DownloadService::enqueue(const DownloadFile& file) {
  if (!isListening() || !m_worker.joinable()) return false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_queue.size() < kQueueLimit) {
      m_queue.push_back(file);
      m_wake.notify_one();
      return true;
    }
  }
  std::cerr << "Download queue full (" << kQueueLimit << " transfers); " << file.path()
            << " dropped" << std::endl;
  return false;
}

size_t DownloadService::pending() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_queue.size();
}

void DownloadService::tcpProcessThread() {
  // The file-to-socket call has no flag against the broken-pipe signal: this thread blocks it
  // and takes it back after a failed send, so a downloader that goes cannot end the process.
  const sigset_t brokenPipe = brokenPipeSignal();
  pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
  while (true) {
    DownloadFile file;
    {
      std::unique_lock<std::mutex> guard(m_lock);
      m_wake.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
      if (m_stopping) return;
      file = m_queue.front();
    }
    transfer(file);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_queue.pop_front();
    }
    ++m_done;
  }
}

void DownloadService::transfer(const DownloadFile& file) {
  struct stat status {};
  const int fd = openConfined(file.root, file.relative, status);
  if (fd < 0) {
    printLine(file.path() + " error");
    return;
  }
  if (!ensureConnection()) {
    ::close(fd);
    return;
  }
  const size_t size = static_cast<size_t>(status.st_size);
  // The clock starts once the downloader is there: waiting for one costs nothing.
  Clock::time_point deadline = Clock::time_point::max();
  if (m_limits.floorBytesPerSecond > 0)
    deadline = Clock::now() + durationOf(m_limits.noProgressSeconds +
                                         static_cast<double>(size) / m_limits.floorBytesPerSecond);
  off_t offset = 0;
  size_t remaining = size;
  std::string reason;
  while (remaining > 0) {
    const long sent = sendChunk(fd, offset, std::min(remaining, c_block_size), deadline, reason);
    printLine("sendSize: " + std::to_string(sent));
    if (sent <= 0) break;
    remaining -= static_cast<size_t>(sent);
  }
  ::close(fd);
  if (!reason.empty())
    std::cerr << "Download of " << file.path() << " given up: " << reason << std::endl;
  // Cut short: the downloader must see the stream end, not the next file in the gap.
  if (remaining > 0) dropConnection();
}

long DownloadService::sendChunk(int file, off_t& offset, size_t count, Clock::time_point deadline,
                                std::string& reason) {
  const Clock::duration noProgress = durationOf(m_limits.noProgressSeconds);
  const Clock::duration slice = std::min<Clock::duration>(kRetrySlice, noProgress / 4);
  Clock::time_point lastProgress = Clock::now();
  size_t sent = 0;
  while (sent < count) {
    const ssize_t taken = ::sendfile(tcpSockConnect, file, &offset, count - sent);
    if (taken > 0) {
      sent += static_cast<size_t>(taken);
      lastProgress = Clock::now();
      continue;
    }
    if (taken == 0) break;  // the file ended early
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EPIPE) {
      const sigset_t brokenPipe = brokenPipeSignal();
      const timespec now{0, 0};
      sigtimedwait(&brokenPipe, nullptr, &now);
    }
    if (error != EAGAIN && error != EWOULDBLOCK) return -1;
    const Clock::time_point now = Clock::now();
    if (now - lastProgress >= noProgress) {
      reason = "the downloader took nothing for " + secondsText(m_limits.noProgressSeconds);
      return -1;
    }
    if (now >= deadline) {
      reason = "slower than the floor rate of " +
               std::to_string(static_cast<long long>(m_limits.floorBytesPerSecond)) +
               " bytes per second";
      return -1;
    }
    if (!waitForRoom(std::min({deadline, lastProgress + noProgress, now + slice}))) return -1;
  }
  return static_cast<long>(sent);
}

bool DownloadService::waitForRoom(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  pollfd entries[2] = {{tcpSockConnect, POLLOUT, 0}, {m_wakeFds[0], POLLIN, 0}};
  const int ready = ::poll(entries, 2, static_cast<int>(std::max<long long>(left, 1)));
  return ready <= 0 || entries[1].revents == 0;
}

bool DownloadService::ensureConnection() {
  if (tcpSockConnect != -1 && peerHasClosed()) dropConnection();
  while (tcpSockConnect == -1) {
    if (!waitForDownloader()) return false;
    // Non-blocking: the transfer bounds its own waits.
    const int accepted = socketio::acceptClient(tcpSockFD);
    if (accepted < 0) {
      // The connection that woke the poll may have gone again: wait for the next.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
        continue;
      printLine("socket connect error");
      return false;
    }
    std::lock_guard<std::mutex> guard(m_connectionLock);
    tcpSockConnect = accepted;
  }
  return true;
}

bool DownloadService::peerHasClosed() const {
  pollfd entry{tcpSockConnect, POLLIN | POLLRDHUP, 0};
  if (::poll(&entry, 1, 0) <= 0) return false;
  if ((entry.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) != 0) return true;
  // A downloader has nothing to say: what it sent is dropped.
  char scratch[512];
  while (true) {
    const long count = socketio::readReady(tcpSockConnect, scratch, sizeof scratch);
    if (count == 0) return false;
    if (count < 0) return true;
  }
}

void DownloadService::dropConnection() {
  std::lock_guard<std::mutex> guard(m_connectionLock);
  if (tcpSockConnect != -1) ::close(tcpSockConnect);
  tcpSockConnect = -1;
}

bool DownloadService::waitForDownloader() {
  pollfd entries[2] = {{tcpSockFD, POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
  while (true) {
    const int ready = ::poll(entries, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || entries[1].revents != 0) return false;
    if ((entries[0].revents & (POLLERR | POLLNVAL)) != 0) return false;
    if (entries[0].revents != 0) return true;
  }
}

}  // namespace topsidelink
