#include "SimulationPeer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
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

namespace {
constexpr uint32_t kLimitedBroadcast = 0xFFFFFFFFu;

// The dotted address in host byte order; false when it is none.
bool parseIPv4(const std::string& text, uint32_t& address) {
  in_addr parsed{};
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
  address = ntohl(parsed.s_addr);
  return true;
}
}  // namespace

std::vector<Ipv4Network> localNetworks() {
  std::vector<Ipv4Network> networks;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return networks;
  for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr ||
        entry->ifa_addr->sa_family != AF_INET)
      continue;
    Ipv4Network network;
    network.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    network.mask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
    networks.push_back(network);
  }
  freeifaddrs(interfaces);
  return networks;
}

bool SimulationPeer::resolveDue(double now) const {
  if (isResolved()) return false;
  return !m_attempted || now - m_last_attempt >= kRetrySeconds || now < m_last_attempt;
}

void SimulationPeer::setResolved(const std::string& address, double now,
                                 const std::vector<Ipv4Network>& networks) {
  m_address = address;
  m_attempted = true;
  m_last_attempt = now;
  m_any_sender = false;
  m_broadcast_net = Ipv4Network();
  uint32_t value = 0;
  if (!parseIPv4(address, value)) return;
  m_any_sender = value == kLimitedBroadcast;
  for (const Ipv4Network& network : networks) {
    // A network of one address has no broadcast address.
    if (network.mask == kLimitedBroadcast) continue;
    if (value == (network.address | ~network.mask)) m_broadcast_net = network;
  }
}

bool SimulationPeer::isFrom(const std::string& sender) const {
  if (!isResolved()) return false;
  if (sender == m_address || m_any_sender) return true;
  uint32_t value = 0;
  return m_broadcast_net.mask != 0 && parseIPv4(sender, value) &&
         (value & m_broadcast_net.mask) == (m_broadcast_net.address & m_broadcast_net.mask);
}

}  // namespace benchboard
