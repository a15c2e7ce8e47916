// The console's connection to the surface link: a command word that finds none (refused at
// start-up, closed by the surface link, or given up after a failed send) connects again before
// its request goes out; a request that cannot go out is dropped with one error line; neither a
// connection attempt nor a send can hold the console.
#include <poll.h>

#include <chrono>

#include "DeckConsoleFixture.h"
#include "ProcessSupport.h"
#include "SocketIo.h"

namespace {

// A socket closed at the end of the scope.
struct ScopedSocket {
  int fd;
  ~ScopedSocket() { socketio::closeSocket(fd); }
};

class DeckConnectionTest : public DeckConsoleTest {
 protected:
  // The request of a word posted now reaches the server on a connection it accepts then.
  void expectPlanListOnANewConnection() {
    mail({str("Command", "GetPlanList")});
    ASSERT_TRUE(server.accept(kPatience));
    ASSERT_TRUE(server.waitForMessages(1, kPatience));
    const IMC::PlanDB* request = server.messageAs<IMC::PlanDB>(0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->op, IMC::PlanDB::DBOP_GET_STATE);
    EXPECT_TRUE(app->serverConnected());
  }

  // What the console printed since the last look holds one error line: the send helper's, for
  // a PlanDB request.
  void expectOnePlanDbError() {
    const std::vector<std::string> errors =
        testsupport::LinesStartingWith(out.take(), "ERROR sending ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("ERROR sending PlanDB to 127.0.0.1:8000: ", 0), 0u) << errors[0];
  }
};

TEST_F(DeckConnectionTest, AConsoleStartedBeforeTheSurfaceLinkReachesItWithTheNextWord) {
  start(false);
  EXPECT_EQ(err.take(), "connect: Connection refused\n");
  ASSERT_TRUE(server.listen(deckconsole::kServerPort));

  expectPlanListOnANewConnection();

  // The replies on the new connection are read and printed.
  IMC::PlanDB reply;
  reply.type = IMC::PlanDB::DBT_SUCCESS;
  reply.op = IMC::PlanDB::DBOP_GET_STATE;
  ASSERT_TRUE(sendReply(imctest::packetBytes(reply)));
  ASSERT_TRUE(harness->Step());
  const std::string printed = out.take();
  EXPECT_EQ(testsupport::LinesStartingWith(printed, "server receive PlanDB: ").size(), 1u)
      << printed;
  EXPECT_EQ(printed.find("ERROR"), std::string::npos) << printed;
  EXPECT_EQ(err.take(), "");
}

// The surface link goes away (restarted, say) and comes back: the word sent while it is away is
// dropped with one error line and never sent later; the next word reaches the new server.
TEST_F(DeckConnectionTest, AfterTheSurfaceLinkClosedTheNextWordReachesItsReturn) {
  struct Case {
    const char* name;
    bool reset;       // the connection ends with a reset, not an orderly close
    bool stepsFirst;  // the step's reply reader meets the close before the word does
    const char* closeLine;
  };
  const Case cases[] = {
      {"closed, met by the reply reader", false, true, "read: connection closed by peer\n"},
      {"closed, met by the word", false, false, "read: connection closed by peer\n"},
      {"reset, met by the word", true, false, "read: Connection reset by peer\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    server.closeConnection(c.reset);
    server.stopListening();
    if (c.stepsFirst) {
      ASSERT_TRUE(testsupport::WaitUntil(
          [&] {
            harness->Step();
            return !app->serverConnected();
          },
          kPatience));
    } else {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return app->serverHasClosed(); }, kPatience));
    }

    mail({str("Command", "SetPlan1")});
    EXPECT_FALSE(app->serverConnected());
    expectOnePlanDbError();
    EXPECT_EQ(err.take(), c.closeLine);

    ASSERT_TRUE(server.listen(deckconsole::kServerPort));
    mail({str("Command", "StartPlan1")});
    ASSERT_TRUE(server.accept(kPatience));
    // One more word: when it has arrived, a late copy of the dropped one would have too.
    mail({str("Command", "GetLogBook")});
    ASSERT_TRUE(server.waitForMessages(2, kPatience));
    ASSERT_TRUE(harness->Step());
    server.pump(0.1);
    ASSERT_EQ(server.messages().size(), 2u);
    EXPECT_NE(server.messageAs<IMC::PlanControl>(0), nullptr);
    EXPECT_NE(server.messageAs<IMC::LogBookControl>(1), nullptr);
    EXPECT_EQ(out.take().find("ERROR"), std::string::npos);
    EXPECT_EQ(err.take(), "");

    harness.reset();
    app.reset();
    server.closeConnection();
    server.stopListening();
    server.clearReceived();
  }
}

// A surface link that stops reading: the words fill the connection until one cannot go out
// whole. That one is dropped with one error line instead of holding the step, the connection is
// given up (the server gets every word before it whole, and nothing of it), and the next word
// goes out on a new connection.
TEST_F(DeckConnectionTest, ASendThatFailsEndsTheConnectionAndTheNextWordConnectsAgain) {
  start();
  ASSERT_TRUE(app->serverConnected());

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
  size_t words = 0;
  while (app->serverConnected() && std::chrono::steady_clock::now() < deadline) {
    clock.Advance(0.01);  // each its own posting
    mail({str("Command", "SetPlan1")});
    ++words;
  }
  ASSERT_FALSE(app->serverConnected()) << words << " words all went out";
  expectOnePlanDbError();

  // The server reads what went out, up to the console's close.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !server.pump(0.05); }, kPatience));
  EXPECT_EQ(server.messages().size(), words - 1);
  server.clearReceived();

  expectPlanListOnANewConnection();
  EXPECT_EQ(out.take().find("ERROR"), std::string::npos);
}

// A listener that takes no more connections answers no handshake: the attempts at start-up and
// for a word each end after the wait's limit, with the start-up's line and the word's error
// line.
TEST_F(DeckConnectionTest, ASurfaceLinkThatAnswersNoHandshakeHoldsNeitherTheStartNorAWord) {
  const socketio::Endpoint serverEndpoint = socketio::Endpoint::loopback(deckconsole::kServerPort);
  std::string failure;
  const ScopedSocket listener{socketio::openListener(serverEndpoint, 0, &failure)};
  ASSERT_GE(listener.fd, 0) << failure;
  // The one connection its queue holds, never accepted.
  const ScopedSocket filler{socketio::openStream()};
  ASSERT_TRUE(socketio::connectWithin(filler.fd, serverEndpoint, 1000 * int(kPatience)));
  ASSERT_EQ(socketio::waitFor(listener.fd, POLLIN, 1000 * int(kPatience)), socketio::Wait::Ready);

  const auto before = std::chrono::steady_clock::now();
  start(false);
  EXPECT_FALSE(app->serverConnected());
  EXPECT_EQ(err.take(), "connect: no answer within 1000 ms\n");
  mail({str("Command", "GetPlanList")});
  expectOnePlanDbError();
  // Two waits of a second; a handshake without a limit goes on for minutes.
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - before;
  EXPECT_LT(spent.count(), 30.0);
}

}  // namespace
