#include "VehicleAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace topside {

namespace {

std::string firstInterfaceAddress() {
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0) return std::string();
  std::string found;
  for (const ifaddrs* entry = interfaces; entry != nullptr && found.empty();
       entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    if ((ntohl(address.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address, text, sizeof text) != nullptr) found = text;
  }
  ::freeifaddrs(interfaces);
  return found;
}

}  // namespace

std::string chooseVehicleAddress(const std::string& configured, std::string& source) {
  in_addr parsed{};
  if (!configured.empty() && ::inet_pton(AF_INET, configured.c_str(), &parsed) == 1) {
    source = "the VehicleIP setting";
    return configured;
  }
  const std::string found = firstInterfaceAddress();
  if (!found.empty()) {
    source = "the first network interface";
    return found;
  }
  source = "no network interface";
  return "127.0.0.1";
}

}  // namespace topside
