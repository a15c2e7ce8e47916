// The raw download service: a TCP listener on the local host on which requested log files are
// streamed back to back to one downloader.
#pragma once

#include <cstdint>

namespace topside {

class DownloadService {
 public:
  DownloadService() = default;
  ~DownloadService();
  DownloadService(const DownloadService&) = delete;
  DownloadService& operator=(const DownloadService&) = delete;

  // Opens the listener on 127.0.0.1:port (backlog 5, address reuse on, so that a restart does
  // not wait for the last connections to close). A failure prints "create socket error",
  // "bind socket error" or "listen socket error"; downloads are then unavailable.
  void open(uint16_t port);
  bool isListening() const { return tcpSockFD != -1 && tcpBindRet != -1 && tcpListenRet != -1; }
  // The listener's port; 0 when it is not listening.
  uint16_t localPort() const;

 private:
  int tcpSockFD = -1;
  int tcpBindRet = -1;
  int tcpListenRet = -1;
};

}  // namespace topside
