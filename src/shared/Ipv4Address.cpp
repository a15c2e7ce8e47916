/*
 * Converts IPv4 addresses between dotted text and numbers with inet_pton and inet_ntop, and
 * gathers them from the system by name lookup and interface listing. Numbers passed in or out are
 * in host byte order: ntohl on the way in from system structures, htonl on the way out. Failures
 * give nothing, an empty string or an empty vector.
 */
#include "Ipv4Address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>

#include <memory>

namespace socketio {

namespace {

// The IPv4 address (host byte order) of a system address of family AF_INET.
uint32_t addressOf(const sockaddr* address) {
  // Callers pass only AF_INET addresses, because the cast reads the bytes as an IPv4 socket
  // address.
  return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

}  // namespace

std::optional<uint32_t> parseIPv4(const std::string& dotted) {
  in_addr parsed{};
  // inet_pton returns 1 only for a complete dotted quad; 0 for malformed text such as "10.0.0"
  // gives nothing.
  if (::inet_pton(AF_INET, dotted.c_str(), &parsed) != 1) return std::nullopt;
  return ntohl(parsed.s_addr);
}

std::string ipv4Text(uint32_t address) {
  const in_addr raw{htonl(address)};
  char text[INET_ADDRSTRLEN] = {};
  // A failed conversion gives an empty string.
  return ::inet_ntop(AF_INET, &raw, text, sizeof text) != nullptr ? text : "";
}

std::optional<Endpoint> Endpoint::parse(const std::string& dotted, uint16_t port) {
  const std::optional<uint32_t> address = parseIPv4(dotted);
  if (!address) return std::nullopt;
  return Endpoint(*address, port);
}

std::string resolveIPv4(const std::string& host) {
  if (host.empty()) return "";
  addrinfo wanted{};
  wanted.ai_family = AF_INET;
  // Asking for datagram sockets keeps one result per address instead of one per socket type; only
  // the first result is used.
  wanted.ai_socktype = SOCK_DGRAM;
  addrinfo* results = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &wanted, &results) != 0) return "";
  // From here the result list is freed on every return path.
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(results, ::freeaddrinfo);
  return results != nullptr ? ipv4Text(addressOf(results->ai_addr)) : "";
}

std::vector<InterfaceAddress> interfaceAddresses() {
  std::vector<InterfaceAddress> found;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return found;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // Entries with no address, and entries of other families such as IPv6, are skipped, so an
    // interface with several IPv4 addresses gives several entries.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    InterfaceAddress address;
    address.address = addressOf(entry->ifa_addr);
    address.hasMask = entry->ifa_netmask != nullptr;
    if (address.hasMask) address.mask = addressOf(entry->ifa_netmask);
    found.push_back(address);
  }
  ::freeifaddrs(list);
  return found;
}

}  // namespace socketio
