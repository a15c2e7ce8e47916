// IPv4 socket addresses for the stand-in's own sockets (TCP and datagram): a host looked up,
// the any-address, and the parts of an address as text and number.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace MOOS {
namespace Net {

// The first IPv4 address of `host` (dotted or a name) for sockets of `socket_type`, with
// `port`, into `address`: 0, or the resolver's status (for gai_strerror).
int LookUpIPv4(const std::string& host, int socket_type, uint16_t port, sockaddr_in& address);
// 0.0.0.0 with `port`.
sockaddr_in AnyIPv4(uint16_t port);
std::string DottedIPv4(const sockaddr_in& address);
uint16_t PortOf(const sockaddr_in& address);

}  // namespace Net
}  // namespace MOOS
