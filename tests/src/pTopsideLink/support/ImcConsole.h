// A small IMC console for the tests and benchmarks of the surface link: connects to its IMC
// server over TCP, sends requests and collects the messages that come back.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dune/DUNE.h"

namespace topsidetest {

// The packet bytes of a message (time stamp and header as given).
std::vector<uint8_t> packetOf(const IMC::Message& message);

// The next datagram on `socket`, decoded; null when none comes within `seconds` or it does
// not decode.
std::unique_ptr<IMC::Message> receiveDatagram(Network::UDPSocket& socket, double seconds);

class ImcConsole {
 public:
  // Called while waiting, between short polls: the unit tests step the application there.
  using Pump = std::function<void()>;

  // Connects to 127.0.0.1:port, from `localAddress` when given (another loopback address).
  bool connect(uint16_t port, const std::string& localAddress = "");
  int fd() const { return m_socket ? m_socket->getNativeHandle() : -1; }

  bool send(const IMC::Message& message);
  bool sendBytes(const std::vector<uint8_t>& bytes);

  // The next message received within `seconds`, or null.
  std::unique_ptr<IMC::Message> receive(double seconds, const Pump& pump = Pump());
  // The next message of type T within `seconds` (others are dropped), or null.
  template <typename T>
  std::unique_ptr<T> receiveOf(double seconds, const Pump& pump = Pump()) {
    while (std::unique_ptr<IMC::Message> message = receive(seconds, pump))
      if (message->getId() == T::c_id)
        return std::unique_ptr<T>(static_cast<T*>(message.release()));
    return nullptr;
  }
  // True when the server closes the connection within `seconds`.
  bool waitClosed(double seconds, const Pump& pump = Pump());

  // Closes the connection with a reset instead of an orderly close.
  void reset();
  void close() { m_socket.reset(); }

 private:
  // Reads what has arrived, waiting up to `seconds`; false once the connection has ended.
  bool readSome(double seconds);

  std::unique_ptr<Network::TCPSocket> m_socket;
  IMC::Parser m_parser;
  std::deque<std::unique_ptr<IMC::Message>> m_ready;
};

}  // namespace topsidetest
