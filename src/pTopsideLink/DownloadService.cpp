#include "DownloadService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>

namespace topside {

namespace {
constexpr int kBacklog = 5;
}  // namespace

DownloadService::~DownloadService() {
  if (tcpSockFD != -1) ::close(tcpSockFD);
}

void DownloadService::open(uint16_t port) {
  if (tcpSockFD == -1) {
    tcpSockFD = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (tcpSockFD == -1) {
      std::cout << "create socket error" << std::endl;
      return;
    }
  }
  if (tcpBindRet == -1) {
    const int on = 1;
    ::setsockopt(tcpSockFD, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    tcpBindRet = ::bind(tcpSockFD, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    if (tcpBindRet == -1) {
      std::cout << "bind socket error" << std::endl;
      return;
    }
  }
  tcpListenRet = ::listen(tcpSockFD, kBacklog);
  if (tcpListenRet == -1) std::cout << "listen socket error" << std::endl;
}

uint16_t DownloadService::localPort() const {
  if (!isListening()) return 0;
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(tcpSockFD, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

}  // namespace topside
