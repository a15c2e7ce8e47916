/*
 * Builds and reads IPv4 socket addresses: resolves a host to its first match with a given port,
 * makes the wildcard address, and gives an address's dotted text and host-order port.
 */
#include "Ipv4Address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

namespace MOOS {
namespace Net {

int LookUpIPv4(const std::string& host, int socket_type, uint16_t port, sockaddr_in& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = socket_type;
  addrinfo* found = nullptr;
  int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  // A success with no result becomes a name-not-found status, so the copy below never reads a null
  // list.
  if (status == 0 && found == nullptr) status = EAI_NONAME;
  if (status == 0) {
    std::memcpy(&address, found->ai_addr, sizeof(address));
    // The port is set here because no service was passed to the resolver.
    address.sin_port = htons(port);
  }
  if (found != nullptr) freeaddrinfo(found);
  return status;
}

sockaddr_in AnyIPv4(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  return address;
}

std::string DottedIPv4(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {0};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
  return text;
}

uint16_t PortOf(const sockaddr_in& address) {
  return ntohs(address.sin_port);
}

}  // namespace Net
}  // namespace MOOS
