// The emulator driven through the test harness on a fake clock, with real loopback sockets on
// both sides: a fake board link on the TCP port and a fake simulation on UDP.
#include "Emulator.h"

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <memory>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "CommandFrameSamples.h"
#include "FakeSimulation.h"
#include "LoopbackPeer.h"
#include "OwnNetwork.h"
#include "ProcessSupport.h"
#include "SocketIo.h"

namespace benchboard {
namespace {

using namespace simdatagrams;  // the datagrams' values and slots

constexpr double kWait = 20.0;  // generous: a loaded machine may be slow

using FakeBoardLink = testsupport::LoopbackPeer;

// The next whole telemetry frame from the emulator, waiting at most `timeout_seconds`.
std::optional<AUVEmbedded> readTelemetry(FakeBoardLink& link, double timeout_seconds) {
  const auto frame = link.take(kTelemetryFrameSize, timeout_seconds);
  if (!frame) return std::nullopt;
  AUVEmbedded telemetry;
  boardframes::readTelemetryFrame(frame->data(), frame->size(), telemetry);
  return telemetry;
}

// The threads of this process but the calling one.
std::vector<pid_t> OtherThreads() {
  std::vector<pid_t> threads;
  const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* task = readdir(tasks)) {
      if (task->d_name[0] == '.') continue;
      const pid_t thread = static_cast<pid_t>(std::atoi(task->d_name));
      if (thread != self) threads.push_back(thread);
    }
    closedir(tasks);
  }
  return threads;
}

// True when every other thread is asleep in a wait (state S in its stat line).
bool OtherThreadsAreWaiting() {
  for (pid_t thread : OtherThreads()) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end_of_name = line.rfind(')');
    if (end_of_name == std::string::npos || end_of_name + 2 >= line.size()) continue;  // gone
    if (line[end_of_name + 2] != 'S') return false;
  }
  return true;
}

bool hasRunWarning(const Emulator& app, const std::string& text, unsigned count = 1) {
  for (const auto& warning : app.getRunWarnings())
    if (warning.text == text && warning.count >= count) return true;
  return false;
}

// True when the lines appear in the report in this order.
::testing::AssertionResult reportHasLines(const std::string& report,
                                          const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = report.find(line + "\n", at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "missing \"" << line << "\" in\n" << report;
    at = found + line.size();
  }
  return ::testing::AssertionSuccess();
}

class EmulatorTest : public testsupport::AppFixture<Emulator> {
 protected:
  void SetUp() override {
    REQUIRE_OWN_NETWORK();  // the emulator's datagram port is fixed
    std::string why;
    ASSERT_TRUE(simulation.open(0, "127.0.0.1", &why)) << why;
  }

  std::string mission(const std::string& extra_lines = "",
                      const std::string& host = "127.0.0.1") const {
    return "ProcessConfig = pBenchBoard\n{\n  AppTick = 4\n  MATLAB_HOST = " + host +
           "\n  MATLAB_PORT = " + std::to_string(simulation.port()) +
           "\n  LOCAL_PORT = " + std::to_string(local_port) + "\n" + extra_lines + "}\n";
  }

  // Creates the emulator (on a free board port) and runs its start-up.
  void start(const std::string& mission_text) {
    ASSERT_TRUE(startApp("pBenchBoard", mission_text, 0));
  }

  // One step, a second later, so that every step builds a report.
  bool step() { return AppFixture::step(1.0); }

  // Connects a board link and waits until the emulator serves it.
  void connectBoardLink(FakeBoardLink& link) {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return app->boardPort() != 0; }, kWait));
    ASSERT_TRUE(link.connectTo(app->boardPort()));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return app->isServing(); }, kWait));
  }

  // Starts with the usual mission and connects `link`.
  void startServing(FakeBoardLink& link) {
    start(mission());
    connectBoardLink(link);
  }

  FakeSimulation simulation;
  const int local_port = 8080;
};

TEST_F(EmulatorTest, SetPointsAndZeroActuatorsBeforeTheBoardLinkConnects) {
  start(mission());
  // The connect thread shows "Connect..." until the next step; once it listens, that is done.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app->boardPort() != 0; }, kWait));
  testing::internal::CaptureStderr();
  harness->Mail({MOOS::AppHarness::Num("DESIRED_DEPTH", 2.5),
                 MOOS::AppHarness::Num("DESIRED_HEADING", 90),
                 MOOS::AppHarness::Num("DESIRED_SPEED", 1.5),
                 MOOS::AppHarness::Num("DESIRED_RUDDER", 9),   // ignored
                 MOOS::AppHarness::Str("DESIRED_SPEED", "3"),  // a text: no set-point
                 MOOS::AppHarness::Num("desired_depth", 7)});  // names match exactly
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a text set-point is taken in silence";
  ASSERT_TRUE(step());

  const auto slots = simulation.receiveCommand(kWait);
  ASSERT_TRUE(slots);
  EXPECT_EQ(*slots, (CommandSlots{0, 0, 0, 2.5, 90, 1.5}));
  EXPECT_FALSE(app->isServing());
  EXPECT_TRUE(reportHasLines(app->getLastReport(),
                             {"MATLAB      : 127.0.0.1 : " + std::to_string(simulation.port()),
                              "LOCAL       : " + std::to_string(local_port),
                              "_870 Connect: No 870 Connect...",
                              "_870 Cmd Recive: 0",
                              std::string(45, '='),
                              "DESIRED_RUDDER   : 0 (deg)",
                              "DESIRED_ELEVATOR : 0 (deg)",
                              "DESIRED_THRUST   : 0 (rpm)",
                              "Pose  : [ 0 , 0 ]",
                              "Depth : 0 (m)",
                              "u     : 0 (m/s)",
                              "v     : 0 (m/s)",
                              "w     : 0 (m/s)",
                              "p     : 0 (deg/s)",
                              "q     : 0 (deg/s)",
                              "r     : 0 (deg/s)",
                              "roll  : 0 (deg)",
                              "pitch : 0 (deg)",
                              "yaw   : 0 (deg)",
                              "Lat   : 0 (du)",
                              "Lon   : 0 (du)",
                              "Alt   : 0 (m)"}));
}

TEST_F(EmulatorTest, SubscribesTheSetPointsOnConnection) {
  makeApp("pBenchBoard", mission(), 0);
  ASSERT_TRUE(harness->Connect());
  std::vector<std::string> own;
  for (const std::string& name : harness->Registrations())
    if (name.rfind("APPCAST_REQ", 0) != 0) own.push_back(name);
  EXPECT_EQ(own, (std::vector<std::string>{"DESIRED_RUDDER", "DESIRED_THRUST", "DESIRED_ELEVATOR",
                                           "DESIRED_DEPTH", "DESIRED_HEADING", "DESIRED_SPEED"}));
}

TEST_F(EmulatorTest, ConfigurationWarningsReachTheReport) {
  start("ProcessConfig = pBenchBoard\n{\n  AppTick = 4\n  LOCAL_PORT = 0\n  MATLAB_PORT = " +
        std::to_string(simulation.port()) + "\n  Speed = 3\n}\n");
  const std::vector<std::string> warnings = app->getConfigWarnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("LOCAL_PORT"), std::string::npos);
  EXPECT_EQ(warnings[1], "Unhandled config line: Speed = 3");
  ASSERT_TRUE(step());
  EXPECT_TRUE(reportHasLines(app->getLastReport(), {"LOCAL       : 8080"}));
}

TEST_F(EmulatorTest, ServesTheBoardLinkCommandsAndTelemetry) {
  start(mission());
  harness->Mail({MOOS::AppHarness::Num("DESIRED_SPEED", 1.5)});
  FakeBoardLink link;
  connectBoardLink(link);
  ASSERT_TRUE(link.send(kActuatorFrame));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app->commandReadCount() == 1; }, kWait));

  ASSERT_TRUE(step());
  const auto slots =
      simulation.awaitCommand([](const CommandSlots& s) { return s[kSlotThrust] != 0; }, kWait);
  ASSERT_TRUE(slots);
  EXPECT_EQ(*slots, (CommandSlots{30, -30, 1525, 0, 0, 1.5}));
  const auto telemetry = readTelemetry(link, kWait);
  ASSERT_TRUE(telemetry);
  EXPECT_EQ(telemetry->header, kTelemetryHeader);
  EXPECT_EQ(telemetry->count, app->getIteration());
  EXPECT_EQ(telemetry->size, 51);
  EXPECT_EQ(telemetry->footer, kTelemetryFooter);
  EXPECT_TRUE(reportHasLines(app->getLastReport(),
                             {"_870 Connect:  870 Server...", "_870 Cmd Recive: 1",
                              std::string(45, '='), "DESIRED_RUDDER   : 30 (deg)",
                              "DESIRED_ELEVATOR : -30 (deg)", "DESIRED_THRUST   : 1525 (rpm)"}));
}

TEST_F(EmulatorTest, CommandFramesAreReassembledAndCheckedOnTheConnection) {
  FakeBoardLink link;
  startServing(link);

  // Split over two reads.
  ASSERT_TRUE(link.send(kActuatorFrame.data(), 10));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app->commandReadCount() == 1; }, kWait));
  EXPECT_EQ(app->lastCommand().thrust, 0);
  ASSERT_TRUE(link.send(kActuatorFrame.data() + 10, kCommandFrameSize - 10));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app->lastCommand().thrust == 0x64; }, kWait));
  EXPECT_EQ(app->lastCommand().helm_top_angle, 0x1E);
  EXPECT_EQ(app->lastCommand().helm_right_angle, 0x9E);

  // Two frames in one write: the newer one counts.
  std::vector<uint8_t> both(kActuatorFrame.begin(), kActuatorFrame.end());
  both.insert(both.end(), kManualFrame.begin(), kManualFrame.end());
  ASSERT_TRUE(link.send(both.data(), both.size()));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app->lastCommand().mode == 2; }, kWait));
  EXPECT_EQ(app->lastCommand().thrust, 0x9E);
  EXPECT_EQ(app->lastCommand().yaw, 2700);

  // A bad CRC: dropped with a run warning; the last command stays.
  CommandFrameBytes corrupted = kActuatorFrame;
  corrupted[18] ^= 0x01;
  ASSERT_TRUE(link.send(corrupted));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return hasRunWarning(*app, "Command frame with a bad CRC dropped"); }, kWait));
  EXPECT_EQ(app->lastCommand().mode, 2);

  ASSERT_TRUE(step());
  EXPECT_EQ(app->sentSlots()[kSlotThrust], -457);  // -30 % of 1525 rpm
  EXPECT_EQ(app->sentSlots()[kSlotRudder], 0);
}

TEST_F(EmulatorTest, StateDatagramFillsTelemetryAndReport) {
  FakeBoardLink link;
  startServing(link);

  StateValues state{};
  state[kStateU] = 0.5;
  state[kStateZ] = 2.5;
  state[kStateYaw] = 359.75;
  state[kStateLat] = 43.25;
  state[kStateLon] = 121.5;
  state[kStateX] = 12.5;
  ASSERT_TRUE(simulation.sendState(state, local_port));
  std::optional<AUVEmbedded> telemetry;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        step();
        telemetry = readTelemetry(link, kWait);
        return telemetry && telemetry->depth == 250;
      },
      kWait));
  EXPECT_EQ(telemetry->height, 0xFF9C);
  EXPECT_EQ(telemetry->yaw, 35975);
  EXPECT_EQ(telemetry->lat, 43250000);
  EXPECT_EQ(telemetry->lon, 121500000);
  EXPECT_EQ(telemetry->ins_vx, 50);
  EXPECT_EQ(telemetry->dvl_vx, 50);
  EXPECT_TRUE(reportHasLines(app->getLastReport(),
                             {"Pose  : [ 12.5 , 0 ]", "Depth : 2.5 (m)", "u     : 0.5 (m/s)",
                              "Lat   : 43.25 (du)", "Lon   : 121.5 (du)"}));

  // Datagrams of another size, or from another address, are dropped: the state stays.
  const std::vector<uint8_t> empty_datagram;
  ASSERT_TRUE(simulation.sendBytes(empty_datagram.data(), 0, local_port));
  const std::vector<uint8_t> short_datagram(64, 0);
  const std::vector<uint8_t> long_datagram(kStateDatagramSize + 1, 0);
  ASSERT_TRUE(simulation.sendBytes(short_datagram.data(), short_datagram.size(), local_port));
  ASSERT_TRUE(simulation.sendBytes(long_datagram.data(), long_datagram.size(), local_port));
  FakeSimulation stranger;
  std::string why;
  ASSERT_TRUE(stranger.open(0, "127.0.0.2", &why)) << why;
  ASSERT_TRUE(stranger.sendState(StateValues{}, local_port));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        return hasRunWarning(*app, "State datagram of other than 120 bytes dropped", 3) &&
               hasRunWarning(*app, "State datagram not from MATLAB_HOST dropped");
      },
      kWait));
  ASSERT_TRUE(step());
  telemetry = readTelemetry(link, kWait);  // this step's frame: one was read per earlier step
  ASSERT_TRUE(telemetry);
  EXPECT_EQ(telemetry->depth, 250);
  EXPECT_TRUE(reportHasLines(app->getLastReport(), {"Depth : 2.5 (m)"}));
}

TEST_F(EmulatorTest, BoardLinkThatReconnectsIsServedOneClientAtATime) {
  FakeBoardLink first;
  startServing(first);

  // A second client is left waiting: its frame is not read while the first is served.
  FakeBoardLink second;
  ASSERT_TRUE(second.connectTo(app->boardPort()));
  ASSERT_TRUE(second.send(kManualFrame));
  ASSERT_TRUE(first.send(kActuatorFrame));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app->commandReadCount() == 1; }, kWait));
  EXPECT_EQ(app->lastCommand().mode, 0xFF);
  ASSERT_TRUE(step());
  ASSERT_TRUE(readTelemetry(first, kWait));
  EXPECT_FALSE(second.hasData());

  // The first leaves: the emulator lets it go and takes the waiting one.
  first.closeConnection();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app->lastCommand().mode == 2; }, kWait));
  EXPECT_EQ(app->commandReadCount(), 2u);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app->isServing(); }, kWait));
  ASSERT_TRUE(step());
  ASSERT_TRUE(readTelemetry(second, kWait));
  EXPECT_EQ(app->sentSlots()[kSlotThrust], -457);

  // And once more with a fresh connection. While no link is there, and until the new one's
  // first frame, the actuators are at rest, not at the last link's command.
  second.closeConnection();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !app->isServing(); }, kWait));
  ASSERT_TRUE(step());
  EXPECT_TRUE(reportHasLines(app->getLastReport(), {"_870 Connect: No 870 Connect..."}));
  const CommandSlots atRest{0, 0, 0, 0, 0, 0};
  EXPECT_EQ(app->sentSlots(), atRest);
  EXPECT_EQ(app->lastCommand().mode, 0xFF);
  FakeBoardLink third;
  connectBoardLink(third);
  ASSERT_TRUE(step());
  ASSERT_TRUE(readTelemetry(third, kWait));
  EXPECT_EQ(app->sentSlots(), atRest);
  EXPECT_EQ(app->lastCommand().thrust, 0);
}

TEST_F(EmulatorTest, ABroadcastSimulationHostTakesStateFromAnyAddressOfItsNetwork) {
  // 127.255.255.255 is the broadcast address of the loopback network 127.0.0.0/8.
  start(mission("", "127.255.255.255"));
  FakeSimulation elsewhere;
  std::string why;
  ASSERT_TRUE(elsewhere.open(0, "127.0.0.2", &why)) << why;
  StateValues state{};
  state[kStateZ] = 4.5;
  ASSERT_TRUE(elsewhere.sendState(state, local_port));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        step();
        return reportHasLines(app->getLastReport(), {"Depth : 4.5 (m)"});
      },
      kWait))
      << app->getLastReport();
  EXPECT_FALSE(hasRunWarning(*app, "State datagram not from MATLAB_HOST dropped"));
}

TEST_F(EmulatorTest, TakenUdpPortGivesRunWarningAndTheBoardSideStillWorks) {
  const int blocker = socketio::openDatagram();
  ASSERT_TRUE(
      socketio::bindTo(blocker, socketio::Endpoint::any(static_cast<uint16_t>(local_port))));

  start(mission());
  EXPECT_TRUE(hasRunWarning(*app, "Local port Open Field"));
  EXPECT_FALSE(app->simulationSocketOpen());

  FakeBoardLink link;
  connectBoardLink(link);
  ASSERT_TRUE(link.send(kActuatorFrame));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app->commandReadCount() == 1; }, kWait));
  ASSERT_TRUE(step());
  EXPECT_EQ(app->sentSlots()[kSlotThrust], 1525);
  EXPECT_TRUE(readTelemetry(link, kWait));
  socketio::closeSocket(blocker);
}

TEST_F(EmulatorTest, SimulationHostThatDoesNotResolveIsReportedAndStepsGoOn) {
  start("ProcessConfig = pBenchBoard\n{\n  MATLAB_HOST =\n  LOCAL_PORT = " +
        std::to_string(local_port) + "\n}\n");
  EXPECT_TRUE(hasRunWarning(*app, "MATLAB_HOST does not resolve: "));
  ASSERT_TRUE(step());
  ASSERT_TRUE(step());
}

TEST_F(EmulatorTest, BoardPortListensOnTheLoopbackAddressOnly) {
  FakeBoardLink link;
  startServing(link);
  FakeBoardLink elsewhere;
  EXPECT_FALSE(elsewhere.connectTo(app->boardPort(), "127.0.0.2"));
}

TEST_F(EmulatorTest, BoardLinkThatStopsReadingNeverBlocksTheStepAndFramesStayWhole) {
  FakeBoardLink link;
  start(mission());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app->boardPort() != 0; }, kWait));
  ASSERT_TRUE(link.connectTo(app->boardPort(), "127.0.0.1", 4096));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app->isServing(); }, kWait));

  // Steps with nobody reading, until the connection is full and frames are left out, then a
  // few more: each step must return (a blocking write would hang here).
  constexpr unsigned kMostSteps = 2000000;
  unsigned steps = 0;
  while (app->skippedTelemetryFrames() == 0 && steps < kMostSteps) {
    ASSERT_TRUE(harness->Step());
    ++steps;
  }
  for (int i = 0; i < 1000; ++i, ++steps) ASSERT_TRUE(harness->Step());
  ASSERT_GT(app->skippedTelemetryFrames(), 0u);

  // What did go out is whole frames, in step order; with the left-out ones they account for
  // every step but at most one, whose frame the socket took in part. The next step completes
  // that frame and writes its own.
  unsigned frames = 0;
  int last_count = -1;
  auto readFrame = [&] {
    const auto telemetry = readTelemetry(link, kWait);
    ASSERT_TRUE(telemetry) << frames << " + " << app->skippedTelemetryFrames() << " of " << steps;
    ASSERT_EQ(telemetry->header, kTelemetryHeader) << "frame " << frames;
    ASSERT_EQ(telemetry->footer, kTelemetryFooter) << "frame " << frames;
    ASSERT_NE(int(telemetry->count), last_count) << "frame " << frames;
    last_count = telemetry->count;
    ++frames;
  };
  while (frames + app->skippedTelemetryFrames() + 1 < steps) ASSERT_NO_FATAL_FAILURE(readFrame());
  ASSERT_TRUE(harness->Step());
  ++steps;
  while (frames + app->skippedTelemetryFrames() < steps) ASSERT_NO_FATAL_FAILURE(readFrame());
  EXPECT_EQ(frames + app->skippedTelemetryFrames(), steps);
  EXPECT_FALSE(link.hasData()) << "more frames than steps";
}

TEST_F(EmulatorTest, SignalsWhileWaitingForTheBoardLinkAreNotFatal) {
  struct sigaction ignore_it {};
  ignore_it.sa_handler = [](int) {};
  sigemptyset(&ignore_it.sa_mask);
  ignore_it.sa_flags = 0;  // no restart: waits see EINTR
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGUSR1, &ignore_it, &before), 0);

  start(mission());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app->boardPort() != 0; }, kWait));
  // Every other thread of the process, the emulator's waiting workers among them, gets a signal
  // whenever it waits again, twenty times over.
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(testsupport::WaitUntil([] { return OtherThreadsAreWaiting(); }, kWait));
    for (pid_t thread : OtherThreads()) syscall(SYS_tgkill, getpid(), thread, SIGUSR1);
  }
  FakeBoardLink link;
  connectBoardLink(link);
  ASSERT_TRUE(link.send(kActuatorFrame));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app->commandReadCount() == 1; }, kWait));
  sigaction(SIGUSR1, &before, nullptr);
}

}  // namespace
}  // namespace benchboard
