// The raw download service: a TCP listener on the local host on which requested log files are
// streamed back to back, without framing, to one downloader connection. Transfers wait in a
// bounded queue and run one at a time, in the order they were queued, on one worker thread,
// so the application thread never waits for a downloader.
//
// The first transfer accepts the downloader; later transfers use the same connection while its
// peer stays. A downloader that has gone is dropped and the next one accepted; a transfer cut
// short closes the connection, so that the downloader sees the end of the stream rather than
// the next file's bytes in the place of the missing ones.
//
// A downloader that stops reading, or reads too slowly, cannot hold the queue: a transfer fails
// when it has moved no byte for `noProgressSeconds`, and when it has run longer than
// `noProgressSeconds` plus its size at `floorBytesPerSecond`.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "SettingNumber.h"

namespace topsidelink {

// A file to send: a path below the log tree's root, opened only when its turn comes.
struct DownloadFile {
  std::string root;      // ends with "/"
  std::string relative;  // below the root
  std::string path() const { return root + relative; }
};

// Block key of the floor rate, in bytes per second, and its default, which a slow radio link
// to the shore passes.
inline constexpr settingnumber::NumberKey kDownloadFloorRateKey{"DownloadFloorRate", 0, false,
                                                                "a rate in bytes per second"};
constexpr double kDefaultFloorRate = 32 * 1024;

// How long a transfer may take.
struct DownloadLimits {
  double noProgressSeconds = 30;                   // with no byte taken by the downloader
  double floorBytesPerSecond = kDefaultFloorRate;  // the slowest rate a whole transfer may average
};

class DownloadService {
 public:
  static constexpr size_t kQueueLimit = 1024;     // transfers waiting or running
  static constexpr size_t c_block_size = 131072;  // bytes per file-to-socket call

  explicit DownloadService(DownloadLimits limits = DownloadLimits()) : m_limits(limits) {}
  // Shuts the listener and the connection, wakes the worker and joins it.
  ~DownloadService();
  DownloadService(const DownloadService&) = delete;
  DownloadService& operator=(const DownloadService&) = delete;

  // Opens the listener on 127.0.0.1:port (backlog 5, address reuse on, so that a restart does
  // not wait for the last connections to close) and starts the worker. A failure prints
  // "create socket error", "bind socket error" or "listen socket error"; downloads are then
  // unavailable.
  void open(uint16_t port);
  bool isListening() const { return tcpSockFD != -1 && tcpBindRet != -1 && tcpListenRet != -1; }
  // Sets the floor rate; only before open, which starts the worker that reads it (false, and
  // nothing changes, after).
  bool setFloorRate(double bytesPerSecond);
  const DownloadLimits& limits() const { return m_limits; }
  // The listener's port; 0 when it is not listening.
  uint16_t localPort() const;

  // Queues one transfer. False when the service is not listening, or when the queue is full
  // (one line on standard error; the transfer is dropped).
  bool enqueue(const DownloadFile& file);
  // Transfers queued and not yet finished, and transfers finished (sent or given up).
  size_t pending() const;
  size_t transfersDone() const { return m_done.load(); }

 private:
  void tcpProcessThread();
  void transfer(const DownloadFile& file);
  using Clock = std::chrono::steady_clock;
  // Sends the next `count` bytes of the file, as one blocking file-to-socket call would: the
  // bytes sent (fewer only when the file ends early), or -1 when the connection fails, the
  // downloader takes nothing for the no-progress time, the transfer's `deadline` passes or the
  // service stops; `reason` then says which.
  long sendChunk(int file, off_t& offset, size_t count, Clock::time_point deadline,
                 std::string& reason);
  // Waits at most until `until` for room on the connection; false when the service stops.
  bool waitForRoom(Clock::time_point until);
  // A live downloader connection, accepted when needed; false when none can be had.
  bool ensureConnection();
  bool peerHasClosed() const;
  void dropConnection();
  // Waits until a downloader is at the listener; false when the service is stopping.
  bool waitForDownloader();

  DownloadLimits m_limits;  // written before the worker starts only
  int tcpSockFD = -1;
  int tcpBindRet = -1;
  int tcpListenRet = -1;
  int tcpSockConnect = -1;  // written by the worker only, under m_connectionLock
  int m_wakeFds[2] = {-1, -1};

  mutable std::mutex m_lock;  // m_queue, m_stopping
  std::condition_variable m_wake;
  std::deque<DownloadFile> m_queue;  // the front one is the transfer running
  bool m_stopping = false;
  std::mutex m_connectionLock;
  std::atomic<size_t> m_done{0};
  std::thread m_worker;
};

}  // namespace topsidelink
