// A TCP relay in front of the bus server, for tests that cut a program's bus connection: the
// program is given the relay's port as its server port, the relay passes every connection on to
// the server, and cut() closes them all at once, as a broken link would. The program then
// connects again through the relay, which keeps listening.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace testsupport {

class BusRelay {
 public:
  BusRelay() = default;
  ~BusRelay();  // stops the relay and closes every connection
  BusRelay(const BusRelay&) = delete;
  BusRelay& operator=(const BusRelay&) = delete;

  // Listens on 127.0.0.1:listen_port (0: the system picks one) and relays each connection to
  // 127.0.0.1:server_port. False when it cannot listen.
  bool start(uint16_t listen_port, uint16_t server_port);
  uint16_t port() const { return listenPort; }

  // Closes every connection relayed so far (both sides); returns once they are closed.
  void cut();
  // While held, a new connection waits in the listen queue, relayed to nothing, until the relay
  // is released: with cut(), an outage that lasts until release. Connections relayed already
  // go on.
  void hold(bool held) { holding = held; }
  // Connections accepted since start.
  int accepted() const { return acceptedCount; }

 private:
  void run();

  int listener = -1;
  uint16_t listenPort = 0;
  uint16_t serverPort = 0;
  std::thread worker;
  std::atomic<bool> stopping{false};
  std::atomic<bool> holding{false};
  std::atomic<int> cutsRequested{0};
  std::atomic<int> cutsDone{0};
  std::atomic<int> acceptedCount{0};
};

}  // namespace testsupport
