// The board's closed loop end to end: MOOSDB, pBenchBoard with a fake simulation, and the real
// pHullLink, on loopback in the test's own network namespace (the ports are fixed). Commands
// posted on the bus must reach the simulation through the board link's frames and the
// emulator, and the emulator's telemetry must come back as device-monitor records.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessFixture.h"
#include "moos/MOOSTime.h"

namespace {

using bustest::kBusPort;
constexpr int kBoardPort = 8001;
constexpr double kPatience = 30.0;

using Slots = std::vector<double>;  // one command datagram: rudder, elevator, thrust, set-points

class BoardClosedLoop : public testsupport::ProcessFixture {
 protected:
  void SetUpProcesses() override {
    record = inFolder("commands.txt");
    writeMission("llaOriginPath = " + inFolder("origin.json") +
                 "\nLongOrigin = 121.5\nLatOrigin = 31.2\nAltOrigin = 0\n\n"
                 "ProcessConfig = pHullLink\n{\n  AppTick = 10\n  CommsTick = 10\n}\n\n"
                 "ProcessConfig = pBenchBoard\n{\n  AppTick = 10\n  CommsTick = 10\n"
                 "  MATLAB_HOST = 127.0.0.1\n  MATLAB_PORT = 8085\n  LOCAL_PORT = 8080\n}\n");

    ASSERT_TRUE(server.Start(kBusPort, inFolder("MOOSDB.log")));
    ASSERT_TRUE(
        simulation.Start(BENCH_FAKE_SIM,
                         {"--record=" + record, "--listen=8085", "--emulator=8080",
                          "--interval=0.1", "--state=0.5,0,0,0,0,0,1,2,2.5,0,0,90,31.2,121.5,0"},
                         inFolder("sim.log")));
    ASSERT_TRUE(startEmulator());
    ASSERT_TRUE(startBoardLink());

    ASSERT_TRUE(observer.Start(kBusPort, "tBenchObserver"));
    ASSERT_TRUE(observer.Subscribe({"uDevice_monitor_fb"}));
  }

  bool startEmulator() {
    return startProgram(emulator, "pBenchBoard", {mission}) &&
           testsupport::WaitForTcpPort(kBoardPort, kPatience);
  }
  bool startBoardLink() { return startProgram(boardLink, "pHullLink", {mission}); }

  void postText(const std::string& key, const std::string& value) {
    observer.PostText(key, value);
    observer.Client().Flush(kPatience);
  }
  std::function<void()> actuatorCommand(int thrust, int rudder, int elevator) {
    const std::string text = "{\"thrust\":" + std::to_string(thrust) +
                             ",\"rudder\":" + std::to_string(rudder) +
                             ",\"elevator\":" + std::to_string(elevator) + ",\"mode\":2}";
    return [this, text] { postText("uMotion_control_cmd", text); };
  }
  void postNumber(const std::string& key, double value) {
    observer.PostNumber(key, value);
    observer.Client().Flush(kPatience);
  }

  // The command datagrams the simulation has recorded.
  std::vector<Slots> recorded() const {
    std::istringstream lines(testsupport::ReadFile(record));
    std::vector<Slots> all;
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream numbers(line);
      Slots slots(6);
      bool whole = true;
      for (double& slot : slots) whole = whole && static_cast<bool>(numbers >> slot);
      if (whole) all.push_back(slots);
    }
    return all;
  }

  // Waits until a recorded datagram satisfies `wanted`. `post` is made at once and renewed
  // every half second: the bus keeps no history, so a subscriber that is not yet registered
  // would miss a single posting.
  bool awaitDatagram(const std::function<bool(const Slots&)>& wanted,
                     const std::function<void()>& post = nullptr) {
    return testsupport::WaitUntilRenewing(
        [&] {
          if (post) post();
        },
        [&] {
          for (const Slots& slots : recorded())
            if (wanted(slots)) return true;
          return false;
        },
        0.5, kPatience);
  }

  size_t deviceRecords() { return observer.ReceivedOf("uDevice_monitor_fb").size(); }
  bool awaitDeviceRecords(size_t more) {
    const size_t target = deviceRecords() + more;
    return testsupport::WaitUntil([&] { return deviceRecords() >= target; }, kPatience);
  }

  std::string logs() const {
    return "\n--- pBenchBoard:\n" +
           testsupport::ReadFile(inFolder("pBenchBoard.log")).substr(0, 4000) +
           "\n--- pHullLink:\n" + testsupport::ReadFile(inFolder("pHullLink.log")).substr(0, 4000);
  }

  std::string record;
  testsupport::ChildProcess& simulation = child();
  testsupport::ChildProcess& emulator = child();
  testsupport::ChildProcess& boardLink = child();
};

bool actuators(const Slots& slots, double rudder, double elevator, double thrust) {
  return slots[0] == rudder && slots[1] == elevator && slots[2] == thrust;
}

TEST_F(BoardClosedLoop, BusCommandsReachTheSimulationAndTelemetryComesBack) {
  EXPECT_TRUE(awaitDatagram([](const Slots& s) { return actuators(s, 30, -30, 1525); },
                            actuatorCommand(100, 30, -30)))
      << logs();

  EXPECT_TRUE(awaitDatagram([](const Slots& s) { return s[3] == 2.5 && s[4] == 90 && s[5] == 1.5; },
                            [&] {
                              postNumber("DESIRED_DEPTH", 2.5);
                              postNumber("DESIRED_HEADING", 90);
                              postNumber("DESIRED_SPEED", 1.5);
                            }));

  // Manual driving: the angles are cleared and the manual thrust (-30 %) is sent.
  EXPECT_TRUE(awaitDatagram([](const Slots& s) { return actuators(s, 0, 0, -457); },
                            [&] {
                              postNumber("uManual_enable_cmd", 1);
                              postText("uManual_drive_cmd", R"({"Thrust":-30,"Heading":90})");
                            }))
      << logs();

  // Every step writes a telemetry frame and every read of one makes a record.
  EXPECT_TRUE(awaitDeviceRecords(10)) << logs();
}

TEST_F(BoardClosedLoop, BoardLinkKilledAndRestartedIsServedAgain) {
  ASSERT_TRUE(awaitDeviceRecords(3)) << logs();
  boardLink.Signal(SIGKILL);
  ASSERT_TRUE(boardLink.Wait(kPatience));
  ASSERT_TRUE(startBoardLink());

  EXPECT_TRUE(awaitDeviceRecords(5)) << logs();
  EXPECT_TRUE(awaitDatagram([](const Slots& s) { return actuators(s, -10, 10, 762); },
                            actuatorCommand(50, -10, 10)))
      << logs();
}

TEST_F(BoardClosedLoop, EmulatorKilledAndRestartedIsReconnectedTo) {
  ASSERT_TRUE(awaitDatagram([](const Slots& s) { return actuators(s, -10, 10, 762); },
                            actuatorCommand(50, -10, 10)))
      << logs();

  emulator.Signal(SIGKILL);
  ASSERT_TRUE(emulator.Wait(kPatience));
  // A command the dead emulator never saw: only the new one can pass it on. It is renewed, as
  // motion control renews it on every step: the board link rests a command that has aged.
  postText("uMotion_control_cmd", R"({"thrust":20,"rudder":5,"elevator":-5,"mode":2})");
  ASSERT_TRUE(startEmulator()) << logs();

  EXPECT_TRUE(awaitDatagram([](const Slots& s) { return actuators(s, 5, -5, 305); },
                            actuatorCommand(20, 5, -5)))
      << logs();
  EXPECT_TRUE(awaitDeviceRecords(5)) << logs();
}

}  // namespace
