// One end of a TCP connection on a loopback address, for tests that play a program's peer (the
// board for the board link, the board link for the emulator): it listens and accepts, or
// connects; it collects what arrives and sends bytes back. Driven from the test thread; every
// wait has a time-out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class LoopbackPeer {
 public:
  LoopbackPeer() = default;
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  // Listening side: listens on 127.0.0.1:port (0: the system picks one); a receive buffer size
  // other than 0 is asked for on the connections it accepts. False when it cannot.
  bool listen(uint16_t port = 0, int receive_buffer = 0);
  // The listening port; 0 while not listening.
  uint16_t port() const { return listenPort; }
  // Accepts the next connection (closing a previous one first).
  bool accept(double timeout_seconds);
  void stopListening();

  // Connecting side: connects to ipv4:port. A receive buffer size other than 0 is asked for
  // before connecting.
  bool connectTo(uint16_t port, const std::string& ipv4 = "127.0.0.1", int receive_buffer = 0);

  bool send(const uint8_t* data, size_t length);
  bool send(const std::vector<uint8_t>& data) { return send(data.data(), data.size()); }
  template <size_t N>
  bool send(const std::array<uint8_t, N>& data) {
    return send(data.data(), N);
  }

  // Reads what arrives within the time-out into received(); false once the peer has closed.
  bool pump(double timeout_seconds);
  // Pumps until at least `count` bytes have been received in all.
  bool waitForBytes(size_t count, double timeout_seconds);
  // True when the peer closes the connection within the time-out.
  bool waitForPeerClose(double timeout_seconds);
  // Removes the first `count` received bytes and returns them, waiting for them at most the
  // time-out; nothing when they did not come.
  std::optional<std::vector<uint8_t>> take(size_t count, double timeout_seconds);
  // True when bytes are waiting: received and not taken, or not yet read from the socket.
  bool hasData() const;
  // Bytes that have arrived at this end of the connection and are not yet read from it.
  size_t unreadBytes() const;

  const std::vector<uint8_t>& received() const { return bytes; }
  void clearReceived() { bytes.clear(); }
  void closeConnection();

 private:
  int listener = -1;
  int connection = -1;
  uint16_t listenPort = 0;
  std::vector<uint8_t> bytes;
};

}  // namespace testsupport
