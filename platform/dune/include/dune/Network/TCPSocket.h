// A TCP socket: a listener that accepts connections, or one connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dune/Network/Socket.h"

namespace DUNE {
namespace Network {

class TCPSocket : public Socket {
 public:
  // Opens the socket.
  TCPSocket();

  bool listen(int backlog, std::string* error = nullptr);
  // Waits for a connection and returns it as a new socket owned by the caller, filling the
  // peer's address and port; null on failure.
  TCPSocket* accept(Address* address = nullptr, uint16_t* port = nullptr,
                    std::string* error = nullptr);
  bool connect(const Address& address, uint16_t port, std::string* error = nullptr);

  bool setKeepAlive(bool enabled, std::string* error = nullptr);
  bool setNoDelay(bool enabled, std::string* error = nullptr);
  // Limits for one read or write to block (0: no limit).
  bool setReceiveTimeout(double seconds, std::string* error = nullptr);
  bool setSendTimeout(double seconds, std::string* error = nullptr);

  // Reads what has arrived, up to `capacity` bytes, waiting for at least one: the count, or -1
  // on failure, including a peer that has closed the connection (never a silent 0).
  long read(void* data, size_t capacity, std::string* error = nullptr);
  // Writes all `length` bytes: `length`, or -1 on failure (a closed peer gives an error, never
  // a broken-pipe signal).
  long write(const void* data, size_t length, std::string* error = nullptr);

 private:
  explicit TCPSocket(int accepted_fd);
};

}  // namespace Network
}  // namespace DUNE
