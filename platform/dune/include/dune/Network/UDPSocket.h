// A UDP socket: datagrams to any address and from a bound port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dune/Network/Socket.h"

namespace DUNE {
namespace Network {

class UDPSocket : public Socket {
 public:
  // Opens the socket (unbound: a write binds it to a free port).
  UDPSocket();

  // Sends one datagram of `length` bytes to (address, port): `length`, or -1 on failure.
  long write(const void* data, size_t length, const Address& address, uint16_t port,
             std::string* error = nullptr);
  // Receives one datagram, waiting for it: its size, or -1 on failure, also when it is larger
  // than `capacity` (it is dropped). Fills the sender's address and port.
  long read(void* data, size_t capacity, Address* address = nullptr, uint16_t* port = nullptr,
            std::string* error = nullptr);
};

}  // namespace Network
}  // namespace DUNE
