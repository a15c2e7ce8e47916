// The IMC send helper: the whole packet reaches a peer that reads slowly, and every way a packet
// can fail to go out whole is reported as a failure with its error line.
#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

#include "CapturedStream.h"
#include "FakeImcServer.h"
#include "ImcSend.h"
#include "ProcessSupport.h"

namespace {

constexpr double kPatience = 20.0;

IMC::PlanDB planWithInfo(size_t length) {
  IMC::PlanDB plan;
  plan.setTimeStamp(1700000000.5);
  plan.plan_id = "BHV_Waypoint";
  plan.info.assign(length, 'x');
  for (size_t i = 0; i < length; i += 97) plan.info[i] = char('a' + i % 26);
  return plan;
}

TEST(ImcSend, WholePacketReachesAPeerThatReadsSlowly) {
  imctest::FakeImcServer server;
  ASSERT_TRUE(server.listen(0, 2048));
  Network::TCPSocket socket;
  ASSERT_TRUE(socket.connect(Network::Address::Loopback, server.port()));
  ASSERT_TRUE(server.accept(kPatience));

  // Far more than the peer's small receive buffer holds: the write has to wait for the reader
  // many times over.
  const IMC::PlanDB plan = planWithInfo(60000);
  bool received = false;
  std::thread reader([&] { received = server.waitForMessages(1, kPatience, 100); });
  testsupport::CapturedStream trace;
  const bool sent = imcsend::tcpSendToServer(socket, plan, "127.0.0.1", 8000, trace.stream());
  reader.join();

  EXPECT_TRUE(sent);
  EXPECT_EQ(trace.text(), "");
  ASSERT_TRUE(received);
  ASSERT_EQ(server.messages().size(), 1u);
  EXPECT_TRUE(*server.messages()[0] == plan);
  EXPECT_EQ(server.receivedBytes(), plan.getSerializationSize());
  EXPECT_EQ(server.droppedBytes(), 0u);
}

TEST(ImcSend, FailuresAreReportedNeverSuccess) {
  struct Case {
    const char* what;
    size_t infoLength;
    bool connect;
    bool peerResets;
    const char* reasonStart;
  };
  const Case cases[] = {
      {"peer has reset the connection", 10, true, true, "write: "},
      {"never connected", 10, false, false, "write: "},
      {"packet too large for IMC", 70000, true, false, "cannot serialise PlanDB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    imctest::FakeImcServer server;
    ASSERT_TRUE(server.listen(0));
    Network::TCPSocket socket;
    if (c.connect) {
      ASSERT_TRUE(socket.connect(Network::Address::Loopback, server.port()));
      ASSERT_TRUE(server.accept(kPatience));
    }
    if (c.peerResets) {
      server.closeConnection(true);
      // Wait until the reset has reached our side.
      ASSERT_TRUE(testsupport::WaitUntil(
          [&] {
            pollfd entry{socket.getNativeHandle(), 0, 0};
            return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLERR | POLLHUP)) != 0;
          },
          kPatience));
    }
    testsupport::CapturedStream trace;
    EXPECT_FALSE(imcsend::tcpSendToServer(socket, planWithInfo(c.infoLength), "127.0.0.1", 8000,
                                          trace.stream()));
    const std::string expected =
        std::string("ERROR sending PlanDB to 127.0.0.1:8000: ") + c.reasonStart;
    EXPECT_EQ(trace.text().rfind(expected, 0), 0u) << trace.text();
    EXPECT_EQ(trace.text().back(), '\n');
    if (server.connected()) {
      server.pump(0);
      EXPECT_EQ(server.receivedBytes(), 0u) << "nothing of a packet that cannot be sent whole";
    }
  }
}

}  // namespace
