#include "SimLite.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <string>

#include "Angles.h"
#include "AppFixture.h"
#include "SocketIo.h"

namespace {

// A loopback datagram socket on a port of its own, kept open for the whole test.
class EmulatorSide {
 public:
  EmulatorSide() {
    m_fd = socketio::openDatagram();
    const std::optional<socketio::Endpoint> bound = socketio::bindTo(m_fd, to(0));
    m_port = bound ? bound->port() : 0;
  }
  ~EmulatorSide() { socketio::closeSocket(m_fd); }
  int port() const { return m_port; }

  void sendCommand(const double (&slots)[6], int simPort) const {
    socketio::sendDatagram(m_fd, slots, sizeof slots, to(simPort));
  }
  // The newest state datagram waiting, after waiting up to 10 s for the first (the test host
  // is little-endian, as the wire is).
  bool newestState(double (&values)[15]) const {
    if (socketio::waitFor(m_fd, POLLIN, 10000) != socketio::Wait::Ready) return false;
    bool got = false;
    while (socketio::receiveDatagram(m_fd, values, sizeof values) ==
           static_cast<long>(sizeof values))
      got = true;
    return got;
  }

 private:
  static socketio::Endpoint to(int port) {
    return socketio::Endpoint::loopback(static_cast<uint16_t>(port));
  }
  int m_fd = -1;
  int m_port = 0;
};

class SimLiteTest : public testsupport::AppFixture<SimLite> {
 protected:
  // uSimLite on a port of its own, sending its state datagrams to `emulator`, heading east.
  void start(const EmulatorSide& emulator) {
    ASSERT_TRUE(startApp("uSimLite",
                         "LatOrigin = 31.2\nLongOrigin = 121.5\nAltOrigin = 0\n"
                         "ProcessConfig = uSimLite\n{\n  LISTEN_PORT = 0\n  EMULATOR_PORT = " +
                             std::to_string(emulator.port()) + "\n  START_HEADING = 90\n}\n"));
    ASSERT_GT(app->listenPort(), 0);
  }
  double last(const std::string& key) const { return harness->PostingsOf(key).back().GetDouble(); }
};

TEST_F(SimLiteTest, CommandsDriveTheModelAndTheStateGoesToBusAndEmulator) {
  EmulatorSide emulator;
  ASSERT_NO_FATAL_FAILURE(start(emulator));
  SimLite& sim = *app;

  const double command[6] = {0, 0, 1525, 0, 90, 2};  // full thrust, due east
  emulator.sendCommand(command, sim.listenPort());
  // Step (without moving the clock) until the sim has taken the datagram.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sim.actuators().thrust == 0 && std::chrono::steady_clock::now() < deadline) step();
  ASSERT_EQ(sim.actuators().thrust, 100);
  for (int i = 0; i < 40; ++i) {  // 10 s of the fake clock, commands repeated as the emulator does
    emulator.sendCommand(command, sim.listenPort());
    step(0.25);
  }
  const simlite::VehicleState& s = sim.model().state();
  EXPECT_GT(s.speed, 1.5);
  EXPECT_GT(s.east, 5.0);
  EXPECT_NEAR(s.north, 0.0, 1e-6);
  EXPECT_DOUBLE_EQ(last("NAV_X"), s.east);
  EXPECT_DOUBLE_EQ(last("NAV_HEADING"), 90.0);
  EXPECT_NEAR(last("NAV_YAW"), -angles::kPi / 2, 1e-12);
  EXPECT_NEAR(last("NAV_LAT"), 31.2, 1e-6);
  EXPECT_GT(last("NAV_LONG"), 121.5);

  double newest[15] = {};
  ASSERT_TRUE(emulator.newestState(newest));
  EXPECT_DOUBLE_EQ(newest[0], s.speed);
  EXPECT_DOUBLE_EQ(newest[6], s.east);
  EXPECT_DOUBLE_EQ(newest[11], 90.0);

  // Without commands for longer than the time-out the actuators go back to rest.
  step(SimLite::kCommandTimeout + 0.5);
  EXPECT_EQ(sim.actuators().thrust, 0);
}

}  // namespace
