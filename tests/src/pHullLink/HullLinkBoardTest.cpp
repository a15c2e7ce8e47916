// The board connection, against a fake board in this process: what is written when, one record
// per read, link loss and reconnection, and whole frames when the board stops reading. The
// binary has its own network namespace, so the board's ports are nobody else's.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "BoardFrames.h"
#include "HullLinkFixture.h"
#include "LoopbackPeer.h"
#include "OwnNetwork.h"

namespace {

constexpr double kWait = 10.0;  // generous: the machine may be loaded
const char* const kLostLine = "Board connection lost; reconnecting.\n";

class HullLinkBoard : public HullLinkFixture {
 protected:
  void startAgainst(uint16_t port) { start("", hulllink::BoardEndpoint{"127.0.0.1", port}); }
  void listenAndStart() {
    ASSERT_TRUE(board.listen());
    startAgainst(board.port());
  }
  void connect() {
    ASSERT_TRUE(harness->Step());
    ASSERT_TRUE(board.accept(kWait));
  }
  size_t records() const { return harness->PostingsOf("uDevice_monitor_fb").size(); }
  // The received bytes as frames; every one must be whole and valid.
  std::vector<std::vector<uint8_t>> frames() const {
    const std::vector<uint8_t>& bytes = board.received();
    EXPECT_EQ(bytes.size() % kCommandFrameSize, 0u);
    std::vector<std::vector<uint8_t>> out;
    for (size_t at = 0; at + kCommandFrameSize <= bytes.size(); at += kCommandFrameSize) {
      out.emplace_back(bytes.begin() + at, bytes.begin() + at + kCommandFrameSize);
      EXPECT_TRUE(boardframes::isValidCommandFrame(out.back().data())) << "frame " << out.size();
    }
    return out;
  }
  // Reads until the board link has nothing left in its socket to send.
  void drain() {
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          board.pump(0.05);
          return socketio::queuedBytes(app->boardSocket()) == 0 && board.unreadBytes() == 0;
        },
        kWait));
  }
  // Waits for `count` frames in total, then checks that no more follow.
  void expectFrames(size_t count) {
    ASSERT_TRUE(board.waitForBytes(count * kCommandFrameSize, kWait));
    board.pump(0.2);
    EXPECT_EQ(board.received().size(), count * kCommandFrameSize);
  }

  testsupport::LoopbackPeer board;
};

TEST_F(HullLinkBoard, CommandsBeforeTheConnectionAreNotWrittenAnywhere) {
  REQUIRE_OWN_NETWORK();  // the board's port, 8001, is free until the board listens
  const uint16_t port = hulllink::BoardEndpoint().port;
  startAgainst(port);
  ASSERT_TRUE(mail({num("uManual_enable_cmd", 1),
                    str("uManual_drive_cmd", R"({"Thrust": -30, "Heading": -90})")}));
  EXPECT_FALSE(harness->Step()) << "nothing listens yet";
  EXPECT_EQ(app->boardSocket(), -1) << "a failed connect closes its socket";
  EXPECT_EQ(app->boardConnectResult(), -1);

  ASSERT_TRUE(board.listen(port));
  connect();
  expectFrames(1);
  EXPECT_EQ(frames()[0], frameBytes()) << "the step writes the current image";
  EXPECT_EQ(frames()[0][6], 0x9E);
}

TEST_F(HullLinkBoard, OneFramePerStepAndOnePerCommand) {
  listenAndStart();
  connect();
  ASSERT_TRUE(harness->Step());
  ASSERT_TRUE(harness->Step());
  expectFrames(3);
  mail({str("uMotion_control_cmd", R"({"thrust": 50, "rudder": 10, "elevator": -5})")});
  expectFrames(4);
  mail({num("uManual_enable_cmd", 1)});  // changes the image, sends nothing
  expectFrames(4);
  mail({str("uManual_drive_cmd", R"({"Thrust": 20, "Heading": 90})"),
        str("uManual_drive_cmd", R"({"Thrust": 120, "Heading": 90})"),
        str("uMotion_control_cmd", R"({"thrust": 50})")});
  expectFrames(5);
  ASSERT_TRUE(harness->Step());
  expectFrames(6);

  const auto sent = frames();
  EXPECT_EQ(sent[0][5], 0xFF);
  EXPECT_EQ(sent[0][6], 0x00);
  EXPECT_EQ(sent[3][6], 0x32);
  EXPECT_EQ(sent[3][11], 0x0A);
  EXPECT_EQ(sent[3][13], 0x85);
  EXPECT_EQ(sent[4][5], 0x02);
  EXPECT_EQ(sent[4][6], 0x14);
  EXPECT_EQ(sent[4][7] | sent[4][8] << 8, 900);
  EXPECT_EQ(sent[4][11], 0x00);
  EXPECT_EQ(sent[5], sent[4]) << "the step repeats the last command";
}

TEST_F(HullLinkBoard, OneRecordPerReadWhateverItsLength) {
  listenAndStart();
  mail({num("Fault_Battery", 7), num("NAV_YAW", 0)});
  connect();
  AUVEmbedded telemetry;
  telemetry.fault_battery = 0x55;  // never decoded: the record keeps the bus value
  std::vector<uint8_t> frame(kTelemetryFrameSize);
  boardframes::writeTelemetryFrame(telemetry, frame.data());

  std::vector<uint8_t> two = frame;
  two.insert(two.end(), frame.begin(), frame.end());
  const std::vector<std::vector<uint8_t>> blocks{
      frame, two, std::vector<uint8_t>(frame.begin(), frame.begin() + 10), {0x42}};
  size_t expected = 0;
  for (const auto& block : blocks) {
    ASSERT_TRUE(board.send(block));
    ++expected;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return records() >= expected; }, kWait));
  }
  EXPECT_FALSE(testsupport::WaitUntil([&] { return records() > expected; }, 0.3));
  const auto posted = harness->PostingsOf("uDevice_monitor_fb");
  Json::Value record;
  EXPECT_EQ(posted.back().GetString(), app->convertEmbeddedFormat(record));
  EXPECT_EQ(record["faultBattery"].asInt(), 7);
  EXPECT_EQ(app->embeddedInfoSnapshot().lon, 0);
}

TEST_F(HullLinkBoard, ClosedConnectionIsReplacedByAFreshOne) {
  listenAndStart();
  connect();
  ASSERT_TRUE(board.send({1, 2, 3}));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return records() == 1; }, kWait));

  testing::internal::CaptureStderr();
  board.closeConnection();
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        harness->Step();
        return board.accept(0.05);
      },
      kWait));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kLostLine);
  EXPECT_EQ(app->boardConnectResult(), 0);
  EXPECT_EQ(records(), 1u) << "a closed connection posts nothing";

  // The new connection carries frames and records again.
  ASSERT_TRUE(harness->Step());
  ASSERT_TRUE(board.waitForBytes(kCommandFrameSize, kWait));
  ASSERT_TRUE(board.send({4, 5}));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return records() == 2; }, kWait));
}

TEST_F(HullLinkBoard, BoardAwayForSeveralStepsGivesOneLineAndAFreshSocketEachTry) {
  REQUIRE_OWN_NETWORK();  // the link keeps trying the port while nothing listens there
  listenAndStart();
  const uint16_t port = board.port();
  connect();
  testing::internal::CaptureStderr();
  board.closeConnection();
  board.stopListening();
  // Until the reader has seen the close, steps may still write into the dead connection.
  ASSERT_TRUE(
      testsupport::WaitUntil([&] { return !harness->Step() && app->boardSocket() == -1; }, kWait));
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(harness->Step());
    EXPECT_EQ(app->boardSocket(), -1);
    EXPECT_EQ(app->boardConnectResult(), -1);
  }
  ASSERT_TRUE(board.listen(port));
  connect();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kLostLine);
}

TEST_F(HullLinkBoard, DestroyingTheApplicationEndsItsReader) {
  listenAndStart();
  connect();
  ASSERT_TRUE(board.send({9}));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return records() == 1; }, kWait));
  harness.reset();
  app.reset();  // joins the reader; nothing may run on after this
  EXPECT_TRUE(board.waitForPeerClose(kWait));
}

TEST_F(HullLinkBoard, ABoardThatStopsReadingGetsNoOldCommandsLaterAndOnlyWholeFrames) {
  constexpr size_t kMostWaiting = 50 * kCommandFrameSize;  // in the link's socket, at most
  // A small receive buffer only makes the connection fill sooner.
  ASSERT_TRUE(board.listen(0, 4096));
  startAgainst(board.port());
  connect();

  // The board reads nothing while frames are offered (one per step, one per command) until
  // frames are left out, then some more: every step and command returns, and no more than the
  // bound waits in the link's socket.
  size_t offered = 1;  // the frame of the step that connected
  auto offer = [&](int round) {
    ASSERT_TRUE(harness->Step());
    ASSERT_LE(socketio::queuedBytes(app->boardSocket()), kMostWaiting);
    ASSERT_TRUE(mail({str("uMotion_control_cmd",
                          "{\"thrust\": " + std::to_string(round % 100) + ", \"rudder\": 3}")}));
    ASSERT_LE(socketio::queuedBytes(app->boardSocket()), kMostWaiting);
    offered += 2;
  };
  constexpr int kMostRounds = 1000000;
  int round = 0;
  for (; app->skippedFrames() == 0 && round < kMostRounds; ++round) offer(round);
  ASSERT_GT(app->skippedFrames(), 0u) << "the connection never filled";
  for (int more = 0; more < 100; ++more) offer(round++);

  // The board reads again: it gets what its own receive buffer holds and at most the bound
  // more; then the next step's frame, the newest command.
  const size_t heldByTheBoard = board.unreadBytes();
  drain();
  EXPECT_LE(board.received().size(), heldByTheBoard + kMostWaiting);
  const size_t before = board.received().size();
  ASSERT_TRUE(harness->Step());
  ++offered;
  drain();
  EXPECT_EQ(board.received().size(), before + kCommandFrameSize);
  const auto sent = frames();  // every frame whole, valid and aligned
  EXPECT_EQ(sent.size() + app->skippedFrames(), offered);
  EXPECT_EQ(sent.back(), frameBytes()) << "the last frame carries the newest command";
}

}  // namespace
