// What the console prints of the IMC messages it receives, and how it drains the telemetry
// datagrams and the reply stream at each step.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "Angles.h"
#include "DeckConsoleFixture.h"
#include "LoopbackOrder.h"
#include "MessageText.h"
#include "ProcessSupport.h"
#include "SocketIo.h"

namespace {

// A quarter second past a whole second, so every printed stamp reads 1700000000.250000 in fixed
// six-decimal form.
constexpr double kStamp = 1700000000.25;

// A default message with only the stamp set, so each printed line depends only on the fields a
// case sets.
template <typename T>
T stamped() {
  T message;
  message.setTimeStamp(kStamp);
  return message;
}

// Keeps the pairs in the order given, and the console prints them in that order, one "name:
// parameter, value" line each.
IMC::EntityParameters entity(const char* name,
                             const std::vector<std::pair<const char*, const char*>>& values) {
  IMC::EntityParameters parameters;
  parameters.name = name;
  for (const auto& value : values) {
    IMC::EntityParameter parameter;
    parameter.name = value.first;
    parameter.value = value.second;
    parameters.params.push_back(parameter);
  }
  return parameters;
}

// The surface link's device list: six EntityParameters, then a member of another kind.
IMC::MsgList deviceList() {
  IMC::MsgList list = stamped<IMC::MsgList>();
  list.msgs.push_back(
      entity("Battery", {{"Voltage", "15"}, {"FuelLevel", "80"}, {"Temp", "25.5"}}));
  list.msgs.push_back(entity("Controller", {{"Temp", "47.5"}}));
  list.msgs.push_back(entity("Thrust", {{"Rpm", "-1200"}}));
  list.msgs.push_back(entity("DVL", {{"Status", "1"}}));
  list.msgs.push_back(entity("IndicatorLight", {{"Status", "0"}}));
  list.msgs.push_back(entity("ThrowingLoad", {{"Status", "0"}}));
  list.msgs.push_back(IMC::Heartbeat());
  return list;
}

// Command 3 with two entries. The first keeps its default type and prints as 0; the second has
// type 1.
IMC::LogBookControl logBookReply() {
  IMC::LogBookControl reply = stamped<IMC::LogBookControl>();
  reply.command = 3;
  IMC::LogBookEntry list;
  list.context = "LIST";
  list.text = "null";
  IMC::LogBookEntry deleted;
  deleted.type = 1;
  deleted.context = "DELE";
  deleted.text = "{}";
  reply.msg.push_back(list);
  reply.msg.push_back(deleted);
  return reply;
}

// One message of each printed kind, where index i matches kPrintTable[i]. The tests pick by index:
// 1 PlanDB, 3 MsgList, 4 EstimatedState, 5 VehicleState, 6 LogBookControl.
std::vector<std::unique_ptr<IMC::Message>> printTableMessages() {
  std::vector<std::unique_ptr<IMC::Message>> messages;
  auto announce = std::make_unique<IMC::Announce>(stamped<IMC::Announce>());
  announce->sys_name = "bench";
  // Angles are in radians and print in degrees: pi/4 prints as 45.000000 and -pi/2 as -90.000000.
  announce->lat = angles::kPi / 4;
  announce->lon = -angles::kPi / 2;
  announce->height = 2.5f;
  messages.push_back(std::move(announce));
  auto plans = std::make_unique<IMC::PlanDB>(stamped<IMC::PlanDB>());
  plans->type = 1;
  plans->op = 5;
  plans->info = "{\n\t\"p1\" : {}\n}";
  messages.push_back(std::move(plans));
  auto control = std::make_unique<IMC::PlanControlState>(stamped<IMC::PlanControlState>());
  control->state = 1;
  control->plan_id = "p1";
  control->man_id = "wp2";
  messages.push_back(std::move(control));
  messages.push_back(std::make_unique<IMC::MsgList>(deviceList()));
  auto state = std::make_unique<IMC::EstimatedState>(stamped<IMC::EstimatedState>());
  state->lat = angles::kPi / 6;
  state->lon = -angles::kPi / 3;
  state->depth = 2.5f;
  state->phi = static_cast<float>(angles::kPi / 2);
  state->theta = static_cast<float>(-angles::kPi / 4);
  state->psi = static_cast<float>(angles::kPi);
  state->height = 99;  // not printed
  messages.push_back(std::move(state));
  auto vehicle = std::make_unique<IMC::VehicleState>(stamped<IMC::VehicleState>());
  vehicle->op_mode = 3;
  messages.push_back(std::move(vehicle));
  messages.push_back(std::make_unique<IMC::LogBookControl>(logBookReply()));
  messages.push_back(std::make_unique<IMC::Heartbeat>(stamped<IMC::Heartbeat>()));
  return messages;
}

// The MsgList entry lists only its EntityParameters members and skips the Heartbeat inside it. The
// last entry is empty because a Heartbeat on its own prints nothing.
const std::vector<std::string> kPrintTable{
    "server receive Announce: 1700000000.250000, 45.000000, -90.000000, 2.500000\n",
    "server receive PlanDB: 1700000000.250000, 1, 5\n{\n\t\"p1\" : {}\n}\n",
    "server receive PlanControlState: 1700000000.250000, p1, wp2, 1\n",
    "server receive MsgList: 1700000000.250000\n"
    "Battery: Voltage, 15\nBattery: FuelLevel, 80\nBattery: Temp, 25.5\n"
    "Controller: Temp, 47.5\nThrust: Rpm, -1200\nDVL: Status, 1\n"
    "IndicatorLight: Status, 0\nThrowingLoad: Status, 0\n",
    "server receive EstimatedState: 1700000000.250000, (30.000000, -60.000000, 2.500000), "
    "(90.000000, -45.000000, 180.000000)\n",
    "server receive VehicleState: 1700000000.250000, 3\n",
    "server receive LogBookControl: 1700000000.250000, 3\n0, LIST, null\n1, DELE, {}\n",
    "",
};

// Formats each message directly, with no console or sockets involved.
TEST(DeckConsoleText, EachKindPrintsItsLines) {
  const auto messages = printTableMessages();
  ASSERT_EQ(messages.size(), kPrintTable.size());
  for (size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(messages[i]->getName());
    EXPECT_EQ(deckconsole::messageText(*messages[i]), kPrintTable[i]);
  }
}

TEST_F(DeckConsoleTest, EveryWaitingDatagramPrintsInOneStepBeforeTheReplies) {
  start();
  ASSERT_TRUE(app->telemetryListening());
  const auto messages = printTableMessages();
  std::vector<std::vector<uint8_t>> datagrams;
  // MsgList, EstimatedState and VehicleState go out as telemetry datagrams, and the LogBookControl
  // goes out as a reply in the same delivery.
  for (size_t i = 0; i < 3; ++i) datagrams.push_back(imctest::packetBytes(*messages[i + 3]));
  ASSERT_TRUE(sendBoth(datagrams, imctest::packetBytes(*messages[6])));

  ASSERT_TRUE(harness->Step());
  // One step prints every waiting datagram in the order sent, then the reply; the second step
  // finds nothing left.
  EXPECT_EQ(out.take(), kPrintTable[3] + kPrintTable[4] + kPrintTable[5] + kPrintTable[6]);
  ASSERT_TRUE(harness->Step());
  EXPECT_EQ(out.take(), "");
  EXPECT_EQ(err.text(), "");
}

TEST_F(DeckConsoleTest, BadDatagramPrintsOneErrorLineAndTheNextOnePrints) {
  start();
  // Flipping every bit of the last byte breaks the checksum. Together with a 5-byte fragment and
  // 200 bytes of 0xFE, this makes three kinds of bad datagram.
  std::vector<uint8_t> badChecksum = imctest::packetBytes(*printTableMessages()[5]);
  badChecksum.back() ^= 0xFF;
  const std::vector<std::vector<uint8_t>> bad{
      {0x01, 0x02, 0x03, 0x04, 0x05}, std::vector<uint8_t>(200, 0xFE), badChecksum};
  for (const std::vector<uint8_t>& garbage : bad) {
    // Each bad datagram is followed by a good VehicleState, which must still print, with exactly
    // one error line for the bad one.
    ASSERT_TRUE(sendTelemetry({garbage, imctest::packetBytes(*printTableMessages()[5])}));
    ASSERT_TRUE(harness->Step());
    EXPECT_EQ(out.take(), kPrintTable[5]);
    const std::string errors = err.take();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
}

TEST_F(DeckConsoleTest, RepliesSharingAReadOrSplitOverReadsAllPrintOnce) {
  start();
  const auto messages = printTableMessages();
  // Two packets in one send must both print, in order, in a single step.
  std::vector<uint8_t> two = imctest::packetBytes(*messages[1]);
  const std::vector<uint8_t> logBook = imctest::packetBytes(*messages[6]);
  two.insert(two.end(), logBook.begin(), logBook.end());
  ASSERT_TRUE(sendReply(two));
  ASSERT_TRUE(harness->Step());
  EXPECT_EQ(out.take(), kPrintTable[1] + kPrintTable[6]);

  // One packet in three pieces, with garbage before it.
  std::vector<uint8_t> split{0x00, 0x54, 0xFE, 0x13};
  const std::vector<uint8_t> list = imctest::packetBytes(*messages[3]);
  split.insert(split.end(), list.begin(), list.end());
  // Pieces are bytes 0 to 9, 10 to 29, and the rest, so the MsgList can be complete only with the
  // third piece and prints only then.
  const size_t cuts[] = {0, 10, 30, split.size()};
  for (size_t piece = 0; piece < 3; ++piece) {
    ASSERT_TRUE(sendReply(
        std::vector<uint8_t>(split.begin() + cuts[piece], split.begin() + cuts[piece + 1])));
    ASSERT_TRUE(harness->Step());
    EXPECT_EQ(out.take(), piece < 2 ? "" : kPrintTable[3]) << "after piece " << piece;
  }
  // The garbage is reported, however the parser splits it up.
  const std::string errors = err.take();
  // The drop counts are summed over all lines, because the garbage may be reported in several
  // parts; the total must be the four leading bytes.
  unsigned long dropped = 0;
  for (const std::string& line : testsupport::LinesStartingWith(errors, "reply stream: dropped "))
    dropped += std::stoul(line.substr(std::string("reply stream: dropped ").size()));
  EXPECT_EQ(dropped, 4u) << errors;
}

TEST_F(DeckConsoleTest, TelemetryIsTakenFromTheLoopbackAddressOnly) {
  start();
  const std::vector<uint8_t> datagram = imctest::packetBytes(*printTableMessages()[5]);
  const int sender = socketio::openDatagram();
  // 127.0.0.2, also this host
  const socketio::Endpoint other(socketio::kLoopbackAddress + 1, deckconsole::kTelemetryPort);
  ASSERT_TRUE(testsupport::DeliverInOrder(
      [&] {
        // The send result is ignored, and returning true lets DeliverInOrder serve only to order
        // the datagram before the step.
        socketio::sendDatagram(sender, datagram.data(), datagram.size(), other);
        return true;
      },
      kPatience));
  socketio::closeSocket(sender);
  ASSERT_TRUE(harness->Step());
  EXPECT_EQ(out.take(), "");
  ASSERT_TRUE(sendTelemetry({datagram}));
  ASSERT_TRUE(harness->Step());
  EXPECT_EQ(out.take(), kPrintTable[5]);
}

TEST_F(DeckConsoleTest, ClosedConnectionIsReportedAndNoLongerPolled) {
  start();
  ASSERT_TRUE(app->serverConnected());
  server.closeConnection();
  // Steps repeatedly until the reply reader meets the close, since the close may reach the console
  // after some delay.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        harness->Step();
        return !app->serverConnected();
      },
      kPatience));
  EXPECT_EQ(err.take(), "read: connection closed by peer\n");
  // One more step adds no error line, which shows the closed connection is no longer read.
  ASSERT_TRUE(harness->Step());
  EXPECT_EQ(err.take(), "");
}

TEST_F(DeckConsoleTest, ATelemetryFloodCannotHoldTheStep) {
  start();
  std::atomic<bool> stop{false};
  const std::vector<uint8_t> datagram = imctest::packetBytes(*printTableMessages()[5]);
  // Sends the same datagram as fast as possible until stop is set, so the telemetry socket never
  // runs empty.
  std::thread flood([&] {
    const int sender = socketio::openDatagram();
    while (!stop) sendToTelemetryPort(sender, datagram);
    socketio::closeSocket(sender);
  });
  for (int step = 0; step < 5; ++step) {
    ASSERT_TRUE(harness->Step());
    // Each step prints at most kMaxReadsPerStep messages, so the step ends even while the flood
    // keeps the queue full.
    EXPECT_LE(testsupport::LinesStartingWith(out.take(), "server receive").size(),
              size_t(deckconsole::kMaxReadsPerStep));
  }
  // Set before join, since the thread only leaves its loop once stop is true.
  stop = true;
  flood.join();
}

}  // namespace
