// Conversions between Address with a port and the system's sockaddr_in.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "dune/Network/Address.h"

namespace DUNE {
namespace Network {

inline sockaddr_in toSockaddr(const Address& address, uint16_t port) {
  sockaddr_in result;
  std::memset(&result, 0, sizeof result);
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  result.sin_addr.s_addr = htonl(address.toHostOrder());
  return result;
}

inline void fromSockaddr(const sockaddr_in& from, Address* address, uint16_t* port) {
  if (address) *address = Address::fromHostOrder(ntohl(from.sin_addr.s_addr));
  if (port) *port = ntohs(from.sin_port);
}

}  // namespace Network
}  // namespace DUNE
