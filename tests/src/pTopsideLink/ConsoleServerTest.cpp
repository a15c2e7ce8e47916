// The IMC server through its real sockets: stream reassembly, replies to every console,
// consoles failing in the middle of a step, refused consoles and the console limit.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "SocketIo.h"
#include "TopsideLinkFixture.h"

namespace {

using topsidetest::ImcConsole;
using topsidetest::packetOf;
using Bytes = std::vector<uint8_t>;

// Each test starts the application with the default setup before its body runs.
class ConsoleServer : public TopsideLinkFixture {
 protected:
  void SetUp() override { start(); }

  // A PlanDB set request for a plan named `name`, made of `points` points in a line. More points
  // give a longer packet, which is how "big" is built with 40.
  Bytes setPacket(const std::string& name, size_t points = 1) {
    return packetOf(planSet(text(samplePlan(name, topsidetest::pointsInALine(points)))));
  }

  // The names in the plan list of a GET_STATE reply that reaches `console`.
  std::set<std::string> listedPlans(ImcConsole& console) {
    // The call waits up to kPatience for a PlanDB reply, stepping the application meanwhile. An
    // info of "null" gives the empty set; any other info must be a JSON object, and its member
    // names are the plan names.
    std::set<std::string> names;
    std::unique_ptr<IMC::PlanDB> reply = console.receiveOf<IMC::PlanDB>(kPatience, stepper());
    EXPECT_NE(reply, nullptr);
    if (!reply) return names;
    EXPECT_EQ(reply->type, IMC::PlanDB::DBT_SUCCESS);
    Json::Value list;
    if (reply->info == "null") return names;
    EXPECT_TRUE(jsontext::parseJsonObject(reply->info, list)) << reply->info;
    for (const std::string& name : list.getMemberNames()) names.insert(name);
    return names;
  }
};

// One way of cutting the same requests into socket writes, and the plan names a later GET_STATE
// must list.
struct StreamCase {
  const char* name;
  // The writes of the console, in order; the application steps after each.
  std::function<std::vector<Bytes>(const Bytes& setP1, const Bytes& setP2, const Bytes& big)>
      writes;
  std::set<std::string> listed;
};

// Each case removes the store first, so only the plans set in that case are listed. It closes its
// console and waits for the count to reach zero, so the next case starts on a fresh connection.
TEST_F(ConsoleServer, RequestsAreReassembledFromTheStreamWhateverItsCuts) {
  const std::vector<StreamCase> cases = {
      {"byte by byte over many steps",
       [](const Bytes& p1, const Bytes&, const Bytes&) {
         std::vector<Bytes> writes;
         for (uint8_t byte : p1) writes.push_back({byte});
         return writes;
       },
       {"p1"}},
      {"two packets in one write",
       [](const Bytes& p1, const Bytes& p2, const Bytes&) {
         Bytes both = p1;
         both.insert(both.end(), p2.begin(), p2.end());
         return std::vector<Bytes>{both};
       },
       {"p1", "p2"}},
      {"a packet over 2048 bytes",
       [](const Bytes&, const Bytes&, const Bytes& big) { return std::vector<Bytes>{big}; },
       {"big"}},
      {"garbage before a packet",
       [](const Bytes& p1, const Bytes&, const Bytes&) {
         // Bytes that form no valid packet come before p1. The server must skip them and still
         // find p1 behind them.
         Bytes garbage{0x00, 0x54, 0xFE, 0x12, 0xFE, 0x54, 0xFF, 0xFF, 0x01};
         garbage.insert(garbage.end(), p1.begin(), p1.end());
         return std::vector<Bytes>{garbage};
       },
       {"p1"}},
      {"a bad checksum, then a good packet",
       [](const Bytes& p1, const Bytes& p2, const Bytes&) {
         // Changing the last byte breaks p1's checksum, so only p2 must be stored and listed.
         Bytes corrupted = p1;
         corrupted.back() ^= 0x5A;
         return std::vector<Bytes>{corrupted, p2};
       },
       {"p2"}},
  };
  const Bytes big = setPacket("big", 40);
  // The check makes sure the big packet cannot arrive in one read, so it has to be put together
  // from several reads.
  ASSERT_GT(big.size(), 2 * topsidelink::kReceiveBufferSize);
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(storePath());
    ImcConsole& console = connectConsole();
    for (const Bytes& bytes : c.writes(setPacket("p1"), setPacket("p2"), big)) {
      ASSERT_TRUE(console.sendBytes(bytes));
      harness->Step();
    }
    // The request after them is answered on the same connection, after all of them.
    ASSERT_TRUE(console.send(planGetState()));
    EXPECT_EQ(listedPlans(console), c.listed);
    console.close();
    ASSERT_TRUE(stepUntil([&] { return app->consoleCount() == 0; }));
  }
}

// Only one console asks, yet both consoles get the reply, and the two replies have the same
// fields. The store holds no plans here, so the plan list is "null".
TEST_F(ConsoleServer, ARepliesReachesEveryConsole) {
  ImcConsole& asking = connectConsole();
  ImcConsole& other = connectConsole();
  ASSERT_TRUE(asking.send(planGetState()));
  std::unique_ptr<IMC::PlanDB> first = asking.receiveOf<IMC::PlanDB>(kPatience, stepper());
  std::unique_ptr<IMC::PlanDB> second = other.receiveOf<IMC::PlanDB>(kPatience, stepper());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->info, "null");
  EXPECT_TRUE(first->fieldsEqual(*second));
}

TEST_F(ConsoleServer, AConsoleResetDuringAnotherRequestLeavesAfterTheWalk) {
  // The reset console is walked before the asking one (its read fails first) or after it (the
  // reply's write to it fails first).
  for (const bool resetFirst : {true, false}) {
    SCOPED_TRACE(resetFirst ? "reset console first" : "reset console second");
    ImcConsole* asking = nullptr;
    ImcConsole* leaving = nullptr;
    // The server walks consoles in the order they connected, so which one connects first decides
    // which failure the server meets first.
    if (resetFirst) {
      leaving = &connectConsole();
      asking = &connectConsole();
    } else {
      asking = &connectConsole();
      leaving = &connectConsole();
    }
    ImcConsole& bystander = connectConsole();
    ASSERT_EQ(app->consoleCount(), 3u);
    // Two requests are queued, then the leaving console resets before any step. The server meets
    // the failure while it is still answering them.
    ASSERT_TRUE(asking->send(planGetState()));
    ASSERT_TRUE(asking->send(planGetState()));
    leaving->reset();
    ASSERT_NE(asking->receiveOf<IMC::PlanDB>(kPatience, stepper()), nullptr);
    ASSERT_NE(asking->receiveOf<IMC::PlanDB>(kPatience, stepper()), nullptr);
    // The reset console is dropped only after both replies are out, which takes the count from 3
    // to 2.
    ASSERT_TRUE(stepUntil([&] { return app->consoleCount() == 2; }));
    // The bystander also gets a reply, since every reply goes to every console.
    ASSERT_NE(bystander.receiveOf<IMC::PlanDB>(kPatience, stepper()), nullptr);
    // The server goes on serving the others.
    ASSERT_TRUE(bystander.send(planGetState()));
    ASSERT_NE(asking->receiveOf<IMC::PlanDB>(kPatience, stepper()), nullptr);
    asking->close();
    bystander.close();
    ASSERT_TRUE(stepUntil([&] { return app->consoleCount() == 0; }));
  }
}

// A short console write timeout, so a reply that a console never reads is given up within a
// fraction of a second.
class ConsoleServerTimingOut : public TopsideLinkFixture {
 protected:
  static constexpr double kWriteTimeout = 0.3;
  void SetUp() override {
    topsidelink::Timeouts timeouts;
    timeouts.consoleSeconds = kWriteTimeout;
    start("", timeouts);
  }
};

TEST_F(ConsoleServerTimingOut, AConsoleThatNeverReadsIsClosedWhenAReplyTimesOutAndTheOthersGoOn) {
  // A store whose plan list makes large replies, so the silent console's connection fills.
  Json::Value store(Json::objectValue);
  // 150 plans make each GET_STATE reply large, so a few replies fill the silent console's
  // connection.
  for (int i = 0; i < 150; ++i) {
    const std::string name = "plan" + std::to_string(i);
    store[name] = samplePlan(name);
  }
  std::ofstream(storePath()) << text(store) << "\n";
  ImcConsole& asking = connectConsole();
  ImcConsole& silent = connectConsole();
  // The silent console's local port is kept here so its closing line can be found in the output.
  const uint16_t silentPort = socketio::localPort(silent.fd());
  const auto answered = [&] {
    return asking.send(planGetState()) &&
           asking.receiveOf<IMC::PlanDB>(kPatience, stepper()) != nullptr;
  };
  testing::internal::CaptureStdout();
  size_t replies = 0;
  bool served = true;
  // Far more replies than any connection holds unread.
  while (served && app->consoleCount() == 2 && replies < 2000) {
    served = answered();
    ++replies;
  }
  const size_t left = app->consoleCount();
  // The other console is served from then on, and the telemetry goes on.
  for (int i = 0; i < 5 && served; ++i) served = answered();
  // Telemetry datagrams already queued are drained. The datagram received after the next step then
  // shows that telemetry is still sent after the closing.
  while (topsidetest::receiveDatagram(telemetry, 0)) {
  }
  harness->Step();
  const bool telemetrySent = receiveTelemetry() != nullptr;
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(served) << "a request of the other console went unanswered";
  EXPECT_EQ(left, 1u) << "still there after " << replies << " replies";
  EXPECT_TRUE(telemetrySent);
  // Exactly one console line is printed: the closing of the silent console, with its address, port
  // and the timeout.
  EXPECT_EQ(linesStartingWith(output, "Console "), 1u) << output;
  EXPECT_NE(output.find("Console 127.0.0.1:" + std::to_string(silentPort) +
                        " closed: reply not taken within 0.3 s\n"),
            std::string::npos)
      << output;
  EXPECT_TRUE(silent.waitClosed(kPatience)) << "the silent console sees its connection end";
}

TEST_F(ConsoleServer, TheConsoleAfterTheLimitIsRefusedAndTheOthersStay) {
  // Fills the server up to its console limit.
  for (size_t i = 0; i < topsidelink::kMaxConsoles; ++i) connectConsole();
  ASSERT_EQ(app->consoleCount(), topsidelink::kMaxConsoles);
  ImcConsole extra;
  ASSERT_TRUE(extra.connect(app->consolePort()));
  testing::internal::CaptureStdout();
  // Stepping lets the server accept the extra connection and close it at once.
  const bool closed = extra.waitClosed(kPatience, stepper());
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(closed);
  EXPECT_EQ(linesStartingWith(output, "Console 127.0.0.1:"), 1u) << output;
  EXPECT_NE(output.find("refused: too many consoles"), std::string::npos) << output;
  EXPECT_EQ(app->consoleCount(), topsidelink::kMaxConsoles);
  // The request goes out from the first console and the reply is read on the last one. This works
  // because replies go to every console, and it shows that all of them are still served.
  ASSERT_TRUE(consoles.front()->send(planGetState()));
  EXPECT_NE(consoles.back()->receiveOf<IMC::PlanDB>(kPatience, stepper()), nullptr);
}

// An accept call with no connection waiting must return without blocking and add no console.
TEST_F(ConsoleServer, AcceptingWithNothingWaitingReturnsAtOnce) {
  app->acceptNewClient();
  EXPECT_EQ(app->consoleCount(), 0u);
}

class ConsoleServerAllowing : public TopsideLinkFixture {};

TEST_F(ConsoleServerAllowing, AnAddressOutsideTheListIsRefusedWithOneLine) {
  start("ConsoleAllow = 127.0.0.1");
  ImcConsole outsider;
  ASSERT_TRUE(outsider.connect(app->consolePort(), "127.0.0.2"));
  testing::internal::CaptureStdout();
  const bool closed = outsider.waitClosed(kPatience, stepper());
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(closed);
  EXPECT_EQ(app->consoleCount(), 0u);
  EXPECT_EQ(output.rfind("Console 127.0.0.2:", 0), 0u) << output;
  EXPECT_NE(output.find("refused: address not accepted"), std::string::npos) << output;
  // The refusal is the whole output: one line, starting with the outsider's address.
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;

  ImcConsole& insider = connectConsole("127.0.0.1");
  ASSERT_TRUE(insider.send(planGetState()));
  EXPECT_NE(insider.receiveOf<IMC::PlanDB>(kPatience, stepper()), nullptr);
}

TEST_F(ConsoleServerAllowing, ATakenDownloadPortLeavesTheServerWorking) {
  // A socket listening on loopback holds a port, which is then handed to the application as its
  // download port.
  Network::TCPSocket taken;
  ASSERT_TRUE(taken.bind(0, Network::Address::Loopback));
  ASSERT_TRUE(taken.listen(5));
  makeApp("pTopsideLink", "PlanConfigPath = " + storePath() + "\n",
          endpoints(taken.getLocalPort()));
  testing::internal::CaptureStdout();
  // A taken download port does not fail start-up. The bind error is printed, downloadPort()
  // reports 0, and the console server still answers.
  ASSERT_TRUE(harness->StartUp());
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("bind socket error\n"), std::string::npos) << output;
  EXPECT_EQ(app->downloadPort(), 0);
  ImcConsole& console = connectConsole();
  ASSERT_TRUE(console.send(planGetState()));
  EXPECT_NE(console.receiveOf<IMC::PlanDB>(kPatience, stepper()), nullptr);
}

TEST_F(ConsoleServerAllowing, ATakenConsolePortFailsTheStartUp) {
  Network::TCPSocket taken;
  // Here the console port is the one taken, and unlike the download port this makes StartUp return
  // false, with the reason on standard error.
  ASSERT_TRUE(taken.bind(0, Network::Address::Any));
  ASSERT_TRUE(taken.listen(5));
  topsidelink::Endpoints chosen = endpoints();
  chosen.consolePort = taken.getLocalPort();
  makeApp("pTopsideLink", "", chosen);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(harness->StartUp());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("IMC server cannot listen on port"),
            std::string::npos);
}

}  // namespace
