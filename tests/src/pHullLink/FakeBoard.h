// A stand-in for the embedded control board: a TCP listener on 127.0.0.1 that accepts the board
// link, collects the bytes it writes and sends bytes back. Driven from the test thread; every
// wait has a time-out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FakeBoard {
 public:
  FakeBoard() = default;
  ~FakeBoard();
  FakeBoard(const FakeBoard&) = delete;
  FakeBoard& operator=(const FakeBoard&) = delete;

  // Listens on the port (0: any free port). False when it cannot.
  bool listen(uint16_t port = 0);
  uint16_t port() const { return listenPort; }
  // Accepts the next connection (closing a previous one first).
  bool accept(double timeout_seconds);
  bool connected() const { return connection >= 0; }

  // Reads what has arrived within the time-out into received(); false once the peer closed.
  bool pump(double timeout_seconds);
  // Pumps until at least `count` bytes have arrived in total.
  bool waitForBytes(size_t count, double timeout_seconds);
  // True when the peer closes the connection within the time-out.
  bool waitForPeerClose(double timeout_seconds);
  const std::vector<uint8_t>& received() const { return bytes; }
  void clearReceived() { bytes.clear(); }

  bool send(const std::vector<uint8_t>& data);
  void closeConnection();
  void stopListening();

 private:
  int listener = -1;
  int connection = -1;
  uint16_t listenPort = 0;
  std::vector<uint8_t> bytes;
};
