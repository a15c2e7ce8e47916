// pHullLink as a process, with the real MOOSDB and a fake board on 127.0.0.1:8001, in the
// binary's own network namespace, so that the fixed ports never meet another test's.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "BoardFrames.h"
#include "JsonText.h"
#include "LoopbackPeer.h"
#include "ProcessFixture.h"
#include "moos/MOOSTime.h"

namespace {

using bustest::kPatience;

constexpr uint16_t kBoardPort = 8001;
const char* const kRecord = "uDevice_monitor_fb";
const char* const kLostLine = "Board connection lost; reconnecting.";
const char* const kIgnoredLine = "Ignored a stale actuator command";
constexpr double kCommandTimeout = 1.0;  // the board link's CommandTimeout where it is set
const std::string kTimeoutLine = "  CommandTimeout = " + std::to_string(kCommandTimeout) + "\n";
const char* const kThrust40 = R"({"thrust": 40, "rudder": 10, "elevator": -10, "mode": 2})";

bool thrust40(const uint8_t* frame) {
  return frame[6] == 0x28;
}
bool manualThrust50(const uint8_t* frame) {
  return frame[5] == 2 && frame[6] == 0x32;
}
bool atRest(const uint8_t* frame) {
  return std::all_of(frame + 11, frame + 15, [](uint8_t angle) { return angle == 0; }) &&
         frame[6] == 0;
}

// CPU time (user + system) the process has used, in clock ticks.
long cpuTicks(pid_t pid) {
  testsupport::ProcessStat stat;
  return testsupport::ReadProcessStat(pid, &stat) ? stat.cpu_ticks : 0;
}

class HullLinkProcess : public testsupport::ProcessFixture {
 protected:
  void SetUpProcesses() override { startBus({kRecord, "DB_CLIENTS"}); }

  std::string originPath() const { return inFolder("origin.json"); }

  // `block`: more lines of its block, each ending in a line break.
  void startHullLink(const std::string& block = "") {
    writeMission("llaOriginPath = " + originPath() +
                 "\nLongOrigin = 121.5\nLatOrigin = 31.25\nAltOrigin = 0\n\n"
                 "ProcessConfig = pHullLink\n{\n  AppTick = 10\n  CommsTick = 10\n" +
                 block + "}\n");
    ASSERT_TRUE(startProgram(hullLink, "pHullLink", {mission}));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return observer.Listed({"pHullLink"}); }, kPatience))
        << hullLink.Output();
  }

  size_t records() { return observer.ReceivedOf(kRecord).size(); }

  // The frames received from byte `from` on.
  std::vector<const uint8_t*> framesFrom(size_t from) const {
    std::vector<const uint8_t*> frames;
    const auto& bytes = board.received();
    for (size_t at = from; at + kCommandFrameSize <= bytes.size(); at += kCommandFrameSize)
      frames.push_back(&bytes[at]);
    return frames;
  }
  // Reads what has come; whether a frame received satisfies `match`.
  template <typename Match>
  bool receivedFrame(Match match) {
    board.pump(0.05);
    const std::vector<const uint8_t*> frames = framesFrom(0);
    return std::any_of(frames.begin(), frames.end(), match);
  }
  // Reads frames until one satisfies `match`; false on time-out.
  template <typename Match>
  bool waitForFrame(Match match) {
    return testsupport::WaitUntil([&] { return receivedFrame(match); }, kPatience);
  }

  // Posts the actuator command kThrust40, renewed as motion control renews it, until the board
  // has it; the latest time it was posted.
  double driveWithThrust40() {
    double posted = 0;
    EXPECT_TRUE(testsupport::WaitUntilRenewing(
        [&] {
          observer.PostText("uMotion_control_cmd", kThrust40);
          posted = MOOSTime();
        },
        [&] { return receivedFrame(thrust40); }, 0.25, kPatience))
        << hullLink.Output();
    return posted;
  }

  // Posts the operator's manual command of thrust 50, renewed, until the board has it; false on
  // time-out.
  bool driveByHandWithThrust50() {
    return testsupport::WaitUntilRenewing(
        [&] { observer.PostText("uManual_drive_cmd", R"({"Thrust": 50, "Heading": 0})"); },
        [&] { return receivedFrame(manualThrust50); }, 0.25, kPatience);
  }

  static std::vector<const uint8_t*>::const_iterator firstRest(
      const std::vector<const uint8_t*>& frames) {
    return std::find_if(frames.begin(), frames.end(), atRest);
  }
  // Called as the bus server is killed: the frames from then on, once the board has had the rest
  // frame and 7 more (a failure when it has not).
  std::vector<const uint8_t*> framesOfOutage() {
    board.pump(0);
    const size_t from = board.received().size();
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
          board.pump(0.05);
          const std::vector<const uint8_t*> frames = framesFrom(from);
          return std::distance(firstRest(frames), frames.end()) >= 8;
        },
        kPatience))
        << "no rest frame (or too few frames) after the bus server was killed\n"
        << hullLink.Output();
    return framesFrom(from);
  }

  void expectWholeValidFrames() {
    const auto& bytes = board.received();
    ASSERT_EQ(bytes.size() % kCommandFrameSize, 0u);
    for (size_t at = 0; at < bytes.size(); at += kCommandFrameSize)
      ASSERT_TRUE(boardframes::isValidCommandFrame(&bytes[at])) << "frame at " << at;
  }

  testsupport::ChildProcess& hullLink = child();
  testsupport::LoopbackPeer board;
};

TEST_F(HullLinkProcess, CommandsBeforeTheConnectionWaitForItThenEveryStepAndCommandWrites) {
  startHullLink();
  // The origin file shows that the commands have been handled, still without a board. They are
  // posted again until then, so that the test does not rest on when the board link subscribes.
  ASSERT_TRUE(testsupport::WaitUntilRenewing(
      [&] {
        observer.PostNumber("uManual_enable_cmd", 1);
        observer.PostText("uManual_drive_cmd", R"({"Thrust": -30, "Heading": -90})");
        observer.PostText("uMission_origin_cmd",
                          R"({"lon": 121.5, "lat": 31.25, "alt": 0, "task": "T"})");
      },
      [&] { return !testsupport::ReadFile(originPath()).empty(); }, 0.5, kPatience))
      << hullLink.Output();

  ASSERT_TRUE(board.listen(kBoardPort));
  ASSERT_TRUE(board.accept(kPatience));
  ASSERT_TRUE(board.waitForBytes(kCommandFrameSize, kPatience));
  const std::vector<uint8_t> manual{0xA2, 0xEB, 0x10, 0x00, 0x15, 0x02, 0x9E,
                                    0x8C, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x31, 0x2A, 0xEE};
  EXPECT_EQ(
      std::vector<uint8_t>(board.received().begin(), board.received().begin() + kCommandFrameSize),
      manual)
      << "the first frame on the connection carries the commands taken before it";

  ASSERT_TRUE(observer.PostNumber("uManual_enable_cmd", 0));
  ASSERT_TRUE(observer.PostText("uMotion_control_cmd",
                                R"({"thrust": 100, "rudder": 30, "elevator": -30, "mode": 2})"));
  ASSERT_TRUE(waitForFrame([](const uint8_t* f) {
    return f[5] == 0xFF && f[6] == 0x64 && f[11] == 0x1E && f[12] == 0x1E && f[13] == 0x9E &&
           f[14] == 0x9E;
  }));
  // With no further command the steps go on writing the current frame.
  const size_t before = board.received().size();
  ASSERT_TRUE(board.waitForBytes(before + 3 * kCommandFrameSize, kPatience));

  hullLink.Stop();
  board.waitForPeerClose(kPatience);
  expectWholeValidFrames();
}

TEST_F(HullLinkProcess, OneRecordPerReadWhateverItsLength) {
  ASSERT_TRUE(board.listen(kBoardPort));
  startHullLink();
  ASSERT_TRUE(board.accept(kPatience));
  std::vector<uint8_t> frame(kTelemetryFrameSize);
  boardframes::writeTelemetryFrame(AUVEmbedded(), frame.data());
  std::vector<uint8_t> two = frame;
  two.insert(two.end(), frame.begin(), frame.end());
  const std::vector<std::vector<uint8_t>> blocks{
      frame, two, std::vector<uint8_t>(frame.begin(), frame.begin() + 10)};
  size_t expected = 0;
  for (const auto& block : blocks) {
    ASSERT_TRUE(board.send(block));
    ++expected;
    ASSERT_TRUE(observer.WaitForCount(kRecord, expected, kPatience)) << hullLink.Output();
    board.pump(0);
  }
  EXPECT_FALSE(testsupport::WaitUntil([&] { return records() > expected; }, 0.5));
  Json::Value record;
  ASSERT_TRUE(jsontext::parseJsonObject(observer.ReceivedOf(kRecord).back().GetString(), record));
  EXPECT_EQ(record.size(), 32u);
  EXPECT_EQ(record["referenceLon"].asDouble(), 121.5);
  EXPECT_EQ(observer.ReceivedOf(kRecord).back().GetSource(), "pHullLink");
}

TEST_F(HullLinkProcess, BoardClosingCausesNoSpinAndTheLinkReconnects) {
  ASSERT_TRUE(board.listen(kBoardPort));
  startHullLink();
  ASSERT_TRUE(board.accept(kPatience));
  ASSERT_TRUE(board.waitForBytes(kCommandFrameSize, kPatience));

  board.closeConnection();
  board.stopListening();
  ASSERT_TRUE(bustest::WaitForLine(hullLink, kLostLine, kPatience)) << hullLink.Output();
  // While the board is away the reader has ended and the steps retry quietly: the process
  // stays near idle. A spinning reader would use a whole core over this window.
  const long ticksBefore = cpuTicks(hullLink.Pid());
  testsupport::WaitUntil([] { return false; }, 2.0);
  const long used = cpuTicks(hullLink.Pid()) - ticksBefore;
  EXPECT_LT(used, sysconf(_SC_CLK_TCK)) << "CPU ticks used in 2 s: " << used;

  ASSERT_TRUE(board.listen(kBoardPort));
  ASSERT_TRUE(board.accept(kPatience)) << hullLink.Output();
  board.clearReceived();
  ASSERT_TRUE(board.waitForBytes(kCommandFrameSize, kPatience));
  const size_t before = records();
  ASSERT_TRUE(board.send({1, 2, 3}));
  EXPECT_TRUE(observer.WaitForCount(kRecord, before + 1, kPatience));
  EXPECT_EQ(bustest::LinesStartingWith(hullLink.Output(), kLostLine).size(), 1u)
      << hullLink.Output();
}

// The bus server hands a starting subscriber the last posting: a board link restarted after motion
// control's last command must not drive the board with it.
TEST_F(HullLinkProcess, ARestartedLinkDoesNotTakeTheLastCommandOnceItIsStale) {
  ASSERT_TRUE(board.listen(kBoardPort));
  startHullLink(kTimeoutLine);
  ASSERT_TRUE(board.accept(kPatience));
  const double posted = driveWithThrust40();
  hullLink.Stop();
  ASSERT_TRUE(board.waitForPeerClose(kPatience));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return MOOSTime() > posted + kCommandTimeout + 0.5; },
                                     kPatience));

  board.clearReceived();
  startHullLink(kTimeoutLine);
  ASSERT_TRUE(board.accept(kPatience));
  // The line shows that the last posting has come; the frames written after it still rest.
  ASSERT_TRUE(bustest::WaitForLine(hullLink, kIgnoredLine, kPatience)) << hullLink.Output();
  board.pump(0.05);
  ASSERT_TRUE(board.waitForBytes(board.received().size() + 3 * kCommandFrameSize, kPatience));
  const std::vector<const uint8_t*> frames = framesFrom(0);
  EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), atRest))
      << "the restarted link drove the board with the stale command";
  expectWholeValidFrames();
}

// The bus server hands a starting subscriber the operator's last manual command: a board link
// restarted in manual mode rests the board until the operator's next command.
TEST_F(HullLinkProcess, ALinkRestartedInManualModeRestsTheBoardUntilTheNextManualCommand) {
  ASSERT_TRUE(board.listen(kBoardPort));
  startHullLink();
  ASSERT_TRUE(board.accept(kPatience));
  observer.PostNumber("uManual_enable_cmd", 1);
  ASSERT_TRUE(driveByHandWithThrust50()) << hullLink.Output();
  hullLink.Stop();
  ASSERT_TRUE(board.waitForPeerClose(kPatience));

  board.clearReceived();
  startHullLink();
  ASSERT_TRUE(board.accept(kPatience));
  // The line shows that the last posting has come; the frames written after it still rest.
  ASSERT_TRUE(bustest::WaitForLine(hullLink, "Ignored uManual_drive_cmd from ", kPatience))
      << hullLink.Output();
  board.pump(0.05);
  ASSERT_TRUE(board.waitForBytes(board.received().size() + 3 * kCommandFrameSize, kPatience));
  const std::vector<const uint8_t*> frames = framesFrom(0);
  EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), atRest))
      << "the restarted link drove the board with the old manual command";

  ASSERT_TRUE(driveByHandWithThrust50()) << "the operator's next command did not drive\n"
                                         << hullLink.Output();
  expectWholeValidFrames();
}

// With the bus server gone the step goes on: the board gets the rest frame once the held command
// is older than the limit, and nothing but the rest frame after it.
TEST_F(HullLinkProcess, TheBoardComesToRestWhileTheBusIsDown) {
  ASSERT_TRUE(board.listen(kBoardPort));
  startHullLink(kTimeoutLine);
  ASSERT_TRUE(board.accept(kPatience));
  driveWithThrust40();
  server.Kill();
  const std::vector<const uint8_t*> frames = framesOfOutage();
  EXPECT_TRUE(std::all_of(firstRest(frames), frames.end(), atRest))
      << "a frame with thrust or angles after the rest frame";
  EXPECT_EQ(
      bustest::LinesStartingWith(hullLink.Output(), "No actuator command for more than").size(), 1u)
      << hullLink.Output();
  expectWholeValidFrames();
}

// Manual commands come through the bus: during an outage nobody could change them, so once the
// bus has been gone longer than the limit the board rests (in drive mode 2 still); the next manual
// command after a server is back drives again.
TEST_F(HullLinkProcess, InManualModeTheBoardRestsOnceTheBusHasBeenDownLongerThanTheLimit) {
  ASSERT_TRUE(board.listen(kBoardPort));
  startHullLink(kTimeoutLine);
  ASSERT_TRUE(board.accept(kPatience));
  observer.PostNumber("uManual_enable_cmd", 1);
  ASSERT_TRUE(driveByHandWithThrust50()) << hullLink.Output();
  server.Kill();
  const std::vector<const uint8_t*> frames = framesOfOutage();
  EXPECT_TRUE(std::all_of(firstRest(frames), frames.end(), atRest));
  EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](const uint8_t* f) { return f[5] == 2; }))
      << "the drive mode changed";
  EXPECT_EQ(
      bustest::LinesStartingWith(hullLink.Output(), "The bus has been down for more than").size(),
      1u)
      << hullLink.Output();

  board.clearReceived();
  ASSERT_TRUE(server.Start(bustest::kBusPort));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return observer.Listed({"pHullLink"}); }, kPatience))
      << hullLink.Output();
  ASSERT_TRUE(driveByHandWithThrust50()) << "a manual command after the outage did not drive\n"
                                         << hullLink.Output();
  expectWholeValidFrames();
}

// A stop signal (the launcher's SIGTERM, Ctrl-C's SIGINT) leaves the board at rest: the last frame
// before the connection closes is the rest frame, and the process still ends by that signal.
TEST_F(HullLinkProcess, AStopSignalLeavesTheBoardAtRest) {
  ASSERT_TRUE(board.listen(kBoardPort));
  for (int stopSignal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(stopSignal);
    board.clearReceived();
    startHullLink();
    ASSERT_TRUE(board.accept(kPatience));
    driveWithThrust40();
    hullLink.Signal(stopSignal);
    ASSERT_TRUE(board.waitForPeerClose(kPatience)) << hullLink.Output();
    int status = 0;
    ASSERT_TRUE(hullLink.Wait(kPatience, &status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stopSignal) << status;
    const std::vector<const uint8_t*> frames = framesFrom(0);
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(atRest(frames.back())) << "the board was left with the last command";
    expectWholeValidFrames();
  }
}

}  // namespace
