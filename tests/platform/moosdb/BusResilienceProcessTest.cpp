// The real MOOSDB under trouble: blocked and non-reading clients, a server restart, bad bytes,
// a name taken twice.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "ProcessFixture.h"
#include "moos/MOOSTime.h"
#include "moos/Wire.h"

namespace {

using bustest::Block;
using bustest::kBusPort;
using bustest::kPatience;
using bustest::LinesStartingWith;
using testsupport::ChildProcess;

std::string LittleEndian32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// The most a TCP connection's two kernel buffers can hold (the receiver's and the sender's
// maximum), in MiB rounded up: bytes that leave the server without being read.
int KernelBuffersMiB() {
  auto maximum = [](const char* path) {
    std::ifstream file(path);
    long low = 0, standard = 0, most = 0;
    file >> low >> standard >> most;
    return most;
  };
  const long bytes =
      maximum("/proc/sys/net/ipv4/tcp_rmem") + maximum("/proc/sys/net/ipv4/tcp_wmem");
  return static_cast<int>((bytes + (1 << 20) - 1) >> 20);
}

std::string Hello(const std::string& name) {
  std::string frame;
  MOOS::Wire::AppendHello(frame, name);
  return frame;
}

class BusResilience : public testsupport::ProcessFixture {
 protected:
  void SetUpProcesses() override { startBus({"ALIVE"}); }

  // The server still serves its other clients: a posting makes the round trip.
  void ExpectServerServes() {
    size_t before = observer.ReceivedOf("ALIVE").size();
    ASSERT_TRUE(observer.PostText("ALIVE", "yes"));
    EXPECT_TRUE(observer.WaitForCount("ALIVE", before + 1, kPatience));
    EXPECT_TRUE(server.Process().Running());
  }

  void StartProbe(ChildProcess& probe, const std::string& name, const std::string& blocks) {
    ASSERT_TRUE(bustest::StartProbe(probe, kBusPort, name, blocks));
    ASSERT_TRUE(bustest::WaitForLine(probe, "READY", kPatience)) << probe.Output();
  }
};

TEST_F(BusResilience, ABlockedProgramDoesNotDelayDeliveryToAnother) {
  ChildProcess blocked, free_running;
  StartProbe(blocked, "pBlocked", Block("pBlocked", {"subscribe = X", "block_on = HOLD"}));
  StartProbe(free_running, "pFree", Block("pFree", {"subscribe = X"}));
  ASSERT_TRUE(observer.PostNumber("HOLD", 8));
  ASSERT_TRUE(bustest::WaitForLine(blocked, "BLOCK_BEGIN", kPatience));
  ASSERT_TRUE(observer.PostText("X", "during"));
  ASSERT_TRUE(bustest::WaitForLine(free_running, "MAIL X ", kPatience));
  EXPECT_TRUE(LinesStartingWith(blocked.Output(), "BLOCK_END").empty())
      << "pFree got X only after pBlocked's 8 s block";
  // Nothing is lost for the blocked one: it gets X once the block is over.
  ASSERT_TRUE(bustest::WaitForLine(blocked, "MAIL X ", kPatience));
  std::string log = blocked.Output();
  EXPECT_GT(bustest::LineIndex(log, "MAIL X "), bustest::LineIndex(log, "BLOCK_END"));
}

TEST_F(BusResilience, AClientThatStopsReadingIsCutOffAloneWhenItsQueueOverflows) {
  bustest::RawConnection stalled;
  ASSERT_TRUE(stalled.Open(kBusPort));
  std::string subscribe;
  MOOS::Wire::AppendSubscribe(subscribe, "FLOOD");
  ASSERT_TRUE(stalled.Send(Hello("stalled") + subscribe));
  bustest::Observer poster;
  ASSERT_TRUE(poster.Start(kBusPort, "poster"));
  ASSERT_TRUE(observer.Subscribe({"BESIDE"}));
  // For a client that never reads, more than the server's bound (64 MiB) and what the kernel
  // buffers of its connection can hold, 1 MiB at a time.
  const int posts = 64 + KernelBuffersMiB() + 8;
  std::string megabyte(1 << 20, 'x');
  for (int i = 0; i < posts; ++i) {
    ASSERT_TRUE(poster.Client().Post(CMOOSMsg::Binary("FLOOD", megabyte, MOOSTime())));
    ASSERT_TRUE(poster.PostNumber("BESIDE", i));
    if (i % 8 == 7) {
      ASSERT_TRUE(poster.Client().Flush(kPatience));
    }
  }
  ASSERT_TRUE(observer.WaitForCount("BESIDE", posts, kPatience));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return server.Process().Output().find("stalled is not reading") != std::string::npos; },
      kPatience))
      << server.Process().Output();
  ExpectServerServes();
  // Its connection is closed once the bytes already in flight are read.
  EXPECT_TRUE(stalled.WaitClosed(kPatience));
}

TEST_F(BusResilience, ASubscriberOwedMoreCurrentValuesThanItsOutputBoundStaysAndGetsThem) {
  // Five values of 15 MiB: together more than a client's bound of unread output (64 MiB). Each
  // has a size of its own, so the reader's lines tell them apart.
  const size_t kValueBytes = 15u << 20;
  const std::vector<std::string> big = {"BIG1", "BIG2", "BIG3", "BIG4", "BIG5"};
  for (size_t i = 0; i < big.size(); ++i) {
    const std::string value(kValueBytes + i, static_cast<char>('a' + i));
    ASSERT_TRUE(observer.Client().Post(CMOOSMsg::Binary(big[i], value, 1000.0 + i)));
    ASSERT_TRUE(observer.Client().Flush(kPatience));  // the client's outbox holds only 32 MiB
  }
  ChildProcess reader;
  StartProbe(reader, "pReader",
             Block("pReader", {"subscribe = BIG1,BIG2,BIG3,BIG4,BIG5", "value_sizes = true"}));
  const std::string log = reader.Output();
  for (size_t i = 0; i < big.size(); ++i) {
    EXPECT_EQ(
        LinesStartingWith(log, "MAIL " + big[i] + " "),
        std::vector<std::string>{"MAIL " + big[i] + " " + std::to_string(1000 + i) +
                                 ".000000 tester <" + std::to_string(kValueBytes + i) + " bytes>"})
        << log.substr(0, 4096);
  }
  ASSERT_TRUE(observer.PostText("BIG3", "later"));
  ASSERT_TRUE(bustest::WaitForLine(reader, "MAIL BIG3 ", kPatience, 2)) << reader.Output();
  EXPECT_NE(LinesStartingWith(reader.Output(), "MAIL BIG3 ").back().find(" tester <5 bytes>"),
            std::string::npos);
  EXPECT_TRUE(LinesStartingWith(reader.Output(), "CONNECT 2").empty()) << reader.Output();
  EXPECT_EQ(server.Process().Output().find("is not reading"), std::string::npos)
      << server.Process().Output();
}

TEST_F(BusResilience, EveryClientReconnectsAfterTheServerRestarts) {
  ChildProcess a;
  StartProbe(a, "pA", Block("pA", {"subscribe = X,MARK"}));
  ASSERT_TRUE(bustest::WaitForLine(a, "CONNECT 1", kPatience));
  server.Kill();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !observer.Client().IsConnected(); }, kPatience));
  ASSERT_TRUE(server.Start(kBusPort, inFolder("MOOSDB.log")));
  ASSERT_TRUE(bustest::WaitForLine(a, "CONNECT 2", kPatience)) << a.Output();
  ASSERT_TRUE(observer.Client().WaitForConnection(kPatience));
  ASSERT_TRUE(observer.Client().Flush(kPatience));  // its subscriptions are back at the server
  // pA's are once a MARK reaches it (it subscribes to X before MARK); until then a posting
  // would be lost, so MARK is posted again.
  double next_post = 0;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        if (MOOSTime() >= next_post) {
          observer.PostText("MARK", "again");
          next_post = MOOSTime() + 0.5;
        }
        return !LinesStartingWith(a.Output(), "MAIL MARK ").empty();
      },
      kPatience))
      << a.Output();
  ASSERT_TRUE(observer.PostText("X", "after restart"));
  ASSERT_TRUE(observer.PostText("MARK", "end"));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return a.Output().find(" tester end\n") != std::string::npos; }, kPatience))
      << a.Output();
  auto got = LinesStartingWith(a.Output(), "MAIL X ");
  ASSERT_EQ(got.size(), 1u) << a.Output();
  EXPECT_NE(got[0].find("after restart"), std::string::npos);
  ExpectServerServes();
}

TEST_F(BusResilience, BadBytesCloseOnlyThatConnection) {
  std::string oversized_after_hello = Hello("rawBad") + LittleEndian32(0xFFFFFFFFu) + "M";
  std::string bad_kind = LittleEndian32(1) + "Z";
  std::string post_before_hello;
  MOOS::Wire::AppendMessage(post_before_hello, MOOS::Wire::Kind::kPost, CMOOSMsg("A", 1.0, 1.0));
  std::string truncated_body = Hello("rawShort") + LittleEndian32(3) + "S" + LittleEndian32(9);
  std::string empty_frame = LittleEndian32(0);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"garbage", "GET / HTTP/1.0\r\n\r\n"},
      {"absurd length first", LittleEndian32(0x7FFFFFFFu) + "H"},
      {"over the greeting bound", LittleEndian32(MOOS::Wire::kMaxGreetingBytes + 1) + "H"},
      {"absurd length after hello", oversized_after_hello},
      {"unknown kind", bad_kind},
      {"post before hello", post_before_hello},
      {"field longer than its frame", truncated_body},
      {"empty frame", empty_frame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bustest::RawConnection raw;
    ASSERT_TRUE(raw.Open(kBusPort));
    ASSERT_TRUE(raw.Send(c.bytes));
    EXPECT_TRUE(raw.WaitClosed(kPatience));
    ExpectServerServes();
  }
  // A client that vanishes in the middle of a frame.
  bustest::RawConnection vanishing;
  ASSERT_TRUE(vanishing.Open(kBusPort));
  ASSERT_TRUE(vanishing.Send(Hello("rawVanish") + LittleEndian32(1000) + "P12345"));
  vanishing.Close();
  ExpectServerServes();
}

TEST_F(BusResilience, ASecondClientWithATakenNameIsRefusedClearly) {
  bustest::RawConnection impostor;
  ASSERT_TRUE(impostor.Open(kBusPort));
  ASSERT_TRUE(impostor.Send(Hello("tester")));
  std::string reply;
  ASSERT_TRUE(impostor.WaitClosed(kPatience, &reply));
  EXPECT_NE(reply.find("a client named \"tester\" is already connected"), std::string::npos)
      << reply;

  ChildProcess first, second;
  StartProbe(first, "pTwin", "");
  ASSERT_TRUE(bustest::WaitForLine(first, "CONNECT 1", kPatience));
  ASSERT_TRUE(bustest::StartProbe(second, kBusPort, "pTwin", "", {"--moos_connect_timeout=1"}));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return second.Output().find("is already connected") != std::string::npos; }, kPatience))
      << second.Output();
  EXPECT_TRUE(LinesStartingWith(second.Output(), "CONNECT").empty());
  EXPECT_TRUE(first.Running());
  ExpectServerServes();
}

}  // namespace
