#include "SimulationPeer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace benchboard {

std::string resolveIPv4(const std::string& host) {
  if (host.empty()) return "";
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return "";
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  char text[INET_ADDRSTRLEN] = {0};
  const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr;
  freeaddrinfo(found);
  return ok ? text : "";
}

bool SimulationPeer::resolveDue(double now) const {
  if (isResolved()) return false;
  return !m_attempted || now - m_last_attempt >= kRetrySeconds || now < m_last_attempt;
}

void SimulationPeer::setResolved(const std::string& address, double now) {
  m_address = address;
  m_attempted = true;
  m_last_attempt = now;
}

}  // namespace benchboard
