// A stand-in IMC server for the consoles' tests: a TCP listener on 127.0.0.1 that accepts one
// console, parses the IMC packets it writes and sends bytes or packets back. Driven from the
// thread that owns it; every wait has a time-out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "dune/DUNE.h"

namespace imctest {

// The bytes of one packet of `message`.
std::vector<uint8_t> packetBytes(const IMC::Message& message);

class FakeImcServer {
 public:
  FakeImcServer() = default;
  ~FakeImcServer();
  FakeImcServer(const FakeImcServer&) = delete;
  FakeImcServer& operator=(const FakeImcServer&) = delete;

  // Listens on 127.0.0.1:port (0: a free port, see port()). A positive `receiveBuffer` sets the
  // listener's receive buffer, which the accepted connection inherits (a small one makes a writer
  // wait for the reader).
  bool listen(uint16_t port, int receiveBuffer = 0);
  // Accepts the next connection (closing a previous one first).
  bool accept(double timeout_seconds);
  bool connected() const { return connection != nullptr; }
  uint16_t port() const { return listenPort; }

  // Reads once, at most `chunk` bytes, when something arrives within the time-out, and parses
  // it; false once the peer has closed.
  bool pump(double timeout_seconds, size_t chunk = 65536);
  // Pumps until `count` messages have arrived in all.
  bool waitForMessages(size_t count, double timeout_seconds, size_t chunk = 65536);
  const std::vector<std::unique_ptr<IMC::Message>>& messages() const { return received; }
  // The message at `index` when it is a T, else null.
  template <typename T>
  const T* messageAs(size_t index) const {
    if (index >= received.size() || received[index]->getId() != T::c_id) return nullptr;
    return static_cast<const T*>(received[index].get());
  }
  size_t receivedBytes() const { return byteCount; }
  // Forgets what has arrived.
  void clearReceived() {
    received.clear();
    parser.reset();
    byteCount = 0;
  }
  // Bytes the parser could not place in a packet.
  uint64_t droppedBytes() const { return parser.getSkippedBytes(); }

  bool send(const std::vector<uint8_t>& bytes);
  // Sends `total` filler bytes as fast as the peer takes them; false when it stops taking them
  // for the time-out. Pick a total beyond what the connection's buffers can hold, and only a
  // peer that reads gets it all.
  bool sendVolume(size_t total, double timeout_seconds);
  bool send(const IMC::Message& message) { return send(packetBytes(message)); }
  // Closes the connection; with `reset` the peer gets a reset instead of an orderly close.
  void closeConnection(bool reset = false);
  void stopListening();

 private:
  std::unique_ptr<Network::TCPSocket> listener;
  std::unique_ptr<Network::TCPSocket> connection;
  uint16_t listenPort = 0;
  IMC::Parser parser;
  std::vector<std::unique_ptr<IMC::Message>> received;
  size_t byteCount = 0;
};

}  // namespace imctest
