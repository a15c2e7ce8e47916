// What TCP and UDP sockets share: the descriptor, opened by the constructor and closed by the
// destructor, binding, and the local port. Every call returns its outcome; a failure puts the
// system's text in *error, named after the call ("bind: Address already in use").
#pragma once

#include <cstdint>
#include <string>

#include "dune/IO/Handle.h"
#include "dune/Network/Address.h"

namespace DUNE {
namespace Network {

class Socket : public IO::Handle {
 public:
  ~Socket() override;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Binds to `port` (0: any free one) on `address`; `reuse` allows rebinding an address that a
  // closed connection still holds.
  bool bind(uint16_t port, const Address& address = Address::Any, bool reuse = false,
            std::string* error = nullptr);
  // The bound local port, or 0 with the reason in *error.
  uint16_t getLocalPort(std::string* error = nullptr) const;

  int getNativeHandle() const override { return m_fd; }

 protected:
  // Opens a socket of `type` (SOCK_STREAM, SOCK_DGRAM); a failure is kept and reported by
  // every later call.
  explicit Socket(int type);
  // Takes over an open descriptor (an accepted connection).
  struct Adopt {
    int fd;
  };
  explicit Socket(Adopt adopted) : m_fd(adopted.fd) {}

  // False, with the open failure in *error, when the socket never opened.
  bool usable(const char* operation, std::string* error) const;

  int m_fd = -1;
  std::string m_open_error;
};

}  // namespace Network
}  // namespace DUNE
