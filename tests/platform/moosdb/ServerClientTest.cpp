// The server and the client library together in one process on loopback (runs under the
// sanitizers with the unit tests): connection life cycle, flush, bounded outbox, refusals.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "DbServer.h"
#include "OwnNetwork.h"
#include "ProcessSupport.h"
#include "moos/CommClient.h"
#include "moos/MOOSTime.h"
#include "moos/Wire.h"

namespace {

constexpr double kPatience = 20.0;

// A DbServer serving on its own thread.
class ServerThread {
 public:
  explicit ServerThread(int port, double clients_interval = 1.0) {
    MOOS::DbServer::Options options;
    options.host = "127.0.0.1";
    options.port = port;
    options.clients_interval = clients_interval;
    m_Server = std::make_unique<MOOS::DbServer>(options);
    std::string error;
    m_Listening = m_Server->Listen(error);
    EXPECT_TRUE(m_Listening) << error;
    if (m_Listening) m_Thread = std::thread([this] { m_Server->Serve(); });
  }
  ~ServerThread() {
    m_Server->Stop();
    if (m_Thread.joinable()) m_Thread.join();
  }
  int Port() const { return m_Server->Port(); }

 private:
  std::unique_ptr<MOOS::DbServer> m_Server;
  std::thread m_Thread;
  bool m_Listening = false;
};

// Fetches into `kept` until `condition` holds.
bool Collect(MOOS::CommClient& client, MOOSMSG_LIST& kept,
             const std::function<bool(const MOOSMSG_LIST&)>& condition) {
  return testsupport::WaitUntil(
      [&] {
        client.Fetch(kept);
        return condition(kept);
      },
      kPatience);
}

size_t CountOf(const MOOSMSG_LIST& mail, const std::string& key) {
  size_t count = 0;
  for (const CMOOSMsg& msg : mail) count += msg.GetKey() == key;
  return count;
}

TEST(ServerClient, OnConnectRunsAtEveryConnectionAndSubscriptionsComeBack) {
  REQUIRE_OWN_NETWORK();  // the server comes back on the same port
  auto server = std::make_unique<ServerThread>(0);
  int port = server->Port();
  std::atomic<int> connections{0};
  MOOS::CommClient client;
  client.Register("X");
  client.Register("X");  // idempotent
  ASSERT_TRUE(client.Start("localhost", port, "pLife", 50, [&] { ++connections; }));
  ASSERT_TRUE(client.WaitForConnection(kPatience));
  EXPECT_EQ(connections, 1);  // returned before the connection counts as made
  EXPECT_EQ(client.GetName(), "pLife");

  server.reset();  // the server goes away ...
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !client.IsConnected(); }, kPatience));
  server = std::make_unique<ServerThread>(port);  // ... and comes back on the same port
  ASSERT_TRUE(client.WaitForConnection(kPatience));
  EXPECT_EQ(connections, 2);

  MOOS::CommClient poster;
  ASSERT_TRUE(poster.Start("localhost", port, "pPoster", 50, nullptr));
  ASSERT_TRUE(poster.WaitForConnection(kPatience));
  ASSERT_TRUE(client.Flush(kPatience));
  CMOOSMsg bytes = CMOOSMsg::Binary("X", std::string("\0\1\2", 3), 4242.5);
  bytes.SetCommunity("sea");
  ASSERT_TRUE(poster.Post(bytes));
  ASSERT_TRUE(poster.Post(CMOOSMsg("END", 1.0, 1.0)));
  client.Register("END");
  MOOSMSG_LIST mail;
  ASSERT_TRUE(Collect(client, mail, [](const MOOSMSG_LIST& m) { return CountOf(m, "X") >= 1; }));
  ASSERT_TRUE(poster.Flush(kPatience));
  ASSERT_TRUE(client.Flush(kPatience));
  client.Fetch(mail);
  ASSERT_EQ(CountOf(mail, "X"), 1u);  // one subscription at the server, not two
  const CMOOSMsg& got = mail.front();
  EXPECT_TRUE(got.IsBinary());
  EXPECT_EQ(got.GetString(), std::string("\0\1\2", 3));
  EXPECT_EQ(got.GetTime(), 4242.5);
  EXPECT_EQ(got.GetSource(), "pPoster");
  EXPECT_EQ(got.GetCommunity(), "sea");
  client.Stop();
  client.Stop();  // harmless twice
}

TEST(ServerClient, FlushConfirmsOnlyWhenTheServerHasEverything) {
  ServerThread server(0);
  MOOS::CommClient poster, reader;
  reader.Register("N");
  ASSERT_TRUE(reader.Start("localhost", server.Port(), "pReader", 50, nullptr));
  ASSERT_TRUE(reader.WaitForConnection(kPatience));
  ASSERT_TRUE(reader.Flush(kPatience));
  ASSERT_TRUE(poster.Start("localhost", server.Port(), "pPoster", 50, nullptr));
  ASSERT_TRUE(poster.WaitForConnection(kPatience));
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(poster.Post(CMOOSMsg("N", i, MOOSTime())));
  ASSERT_TRUE(poster.Flush(kPatience));
  poster.Stop();  // gone at once after the confirmation: nothing is lost
  MOOSMSG_LIST mail;
  ASSERT_TRUE(Collect(reader, mail, [](const MOOSMSG_LIST& m) { return m.size() >= 5000; }));
  int expected = 0;
  for (const CMOOSMsg& msg : mail) ASSERT_EQ(msg.GetDouble(), expected++);

  MOOS::CommClient lonely;
  testsupport::RefusingPort nothing;
  ASSERT_TRUE(lonely.Start("localhost", nothing.Port(), "pLonely", 50, nullptr));
  EXPECT_FALSE(lonely.Flush(0.3));  // no server: no confirmation
  EXPECT_FALSE(lonely.WaitForConnection(0.1));
}

TEST(ServerClient, ThePostingsQueuedWhileDisconnectedAreBoundedKeepingTheNewest) {
  REQUIRE_OWN_NETWORK();  // the server starts later on a port chosen now
  const int port = 9000;
  MOOS::CommClient client;
  client.Register("BIG");
  ASSERT_TRUE(client.Start("localhost", port, "pQueue", 50, nullptr));
  std::string megabyte(1 << 20, 'm');
  const int kPosts = 40;  // 40 MiB against a 32 MiB bound
  for (int i = 0; i < kPosts; ++i)
    ASSERT_TRUE(client.Post(CMOOSMsg::Binary("BIG", megabyte + std::to_string(i), i)));
  ServerThread server(port);
  ASSERT_TRUE(client.WaitForConnection(kPatience));
  ASSERT_TRUE(client.Flush(kPatience));
  MOOSMSG_LIST mail;
  ASSERT_TRUE(Collect(client, mail, [&](const MOOSMSG_LIST& m) {
    return !m.empty() && m.back().GetTime() == kPosts - 1;
  }));
  EXPECT_LT(mail.size(), static_cast<size_t>(kPosts));
  EXPECT_GE(mail.size(), 25u);
  double previous = -1;
  for (const CMOOSMsg& msg : mail) {
    EXPECT_GT(msg.GetTime(), previous);  // the oldest went, the rest in order
    previous = msg.GetTime();
  }
}

TEST(ServerClient, PostingsFromSeveralThreadsAllArriveEachInItsOrder) {
  ServerThread server(0);
  MOOS::CommClient poster, reader;
  reader.Register("T");
  ASSERT_TRUE(reader.Start("localhost", server.Port(), "pReader", 50, nullptr));
  ASSERT_TRUE(poster.Start("localhost", server.Port(), "pThreads", 50, nullptr));
  ASSERT_TRUE(reader.WaitForConnection(kPatience) && reader.Flush(kPatience));
  ASSERT_TRUE(poster.WaitForConnection(kPatience));
  const int kThreads = 4, kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&poster, t] {
      for (int i = 0; i < kEach; ++i) poster.Post(CMOOSMsg("T", t * kEach + i, t));
    });
  }
  for (auto& thread : threads) thread.join();
  MOOSMSG_LIST mail;
  ASSERT_TRUE(Collect(reader, mail, [&](const MOOSMSG_LIST& m) {
    return m.size() >= static_cast<size_t>(kThreads * kEach);
  }));
  std::vector<int> next(kThreads, 0);
  for (const CMOOSMsg& msg : mail) {
    int t = static_cast<int>(msg.GetTime());
    ASSERT_EQ(msg.GetDouble(), t * kEach + next[t]++);
  }
}

TEST(ServerClient, ATakenNameIsRefusedUntilItIsFreeAgain) {
  ServerThread server(0);
  auto first = std::make_unique<MOOS::CommClient>();
  ASSERT_TRUE(first->Start("localhost", server.Port(), "pSame", 50, nullptr));
  ASSERT_TRUE(first->WaitForConnection(kPatience));
  MOOS::CommClient second;
  ASSERT_TRUE(second.Start("localhost", server.Port(), "pSame", 50, nullptr));
  EXPECT_FALSE(second.WaitForConnection(1.5));
  EXPECT_TRUE(first->IsConnected());
  first.reset();
  EXPECT_TRUE(second.WaitForConnection(kPatience));  // it keeps trying
}

// The server's answer to a greeting under `name` on a connection of its own ("welcome" or the
// refusal text). The connection stays open in `kept`, holding the name while it is welcomed.
std::string AnswerTo(MOOS::DbServer& server, const std::string& name, std::vector<int>& kept) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return "no socket pair";
  server.Adopt(ends[0]);
  kept.push_back(ends[1]);
  std::string hello;
  MOOS::Wire::AppendHello(hello, name);
  if (send(ends[1], hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size()))
    return "greeting not sent";
  MOOS::Wire::FrameReader reader;
  std::string_view body;
  for (int round = 0; round < 100; ++round) {
    server.ServeOnce(100);
    char bytes[4096];
    ssize_t count = recv(ends[1], bytes, sizeof(bytes), MSG_DONTWAIT);
    if (count > 0) reader.Append(bytes, size_t(count));
    if (reader.Next(body) != MOOS::Wire::FrameReader::Result::kFrame) continue;
    MOOS::Wire::Frame frame;
    if (!MOOS::Wire::DecodeFrame(body, frame)) return "bad answer";
    if (frame.kind == MOOS::Wire::Kind::kWelcome) return "welcome";
    return frame.kind == MOOS::Wire::Kind::kRefuse ? frame.text : "unexpected answer";
  }
  return "no answer";
}

TEST(ServerClient, NamesTheServerRefuses) {
  MOOS::DbServer::Options options;
  options.log_clients = false;
  MOOS::DbServer server(options);
  const std::string longest(MOOS::Wire::kMaxNameBytes, 'n');
  const std::string limits = "1 to " + std::to_string(MOOS::Wire::kMaxNameBytes) + " characters";
  struct Case {
    std::string name;
    std::string answer;
  } cases[] = {
      {"pSame", "welcome"},
      {"pSame", "a client named \"pSame\" is already connected"},
      {"MOOSDB",
       "a client may not be named \"MOOSDB\": names beginning with \"MOOSDB\" are the "
       "server's"},
      {"MOOSDB_2",
       "a client may not be named \"MOOSDB_2\": names beginning with \"MOOSDB\" are "
       "the server's"},
      {"MOOSDBx",
       "a client may not be named \"MOOSDBx\": names beginning with \"MOOSDB\" are the "
       "server's"},
      {"pMOOSDB", "welcome"},
      {"moosdb", "welcome"},  // names are compared as they are written
      {longest, "welcome"},
      {longest + "n", "invalid client name (" + limits + ", no blank, \",\" or \"=\")"},
  };
  std::vector<int> kept;
  for (const Case& c : cases) EXPECT_EQ(AnswerTo(server, c.name, kept), c.answer) << c.name;
  for (int fd : kept) close(fd);
}

TEST(ServerClient, DbClientsAndStatusRecords) {
  ServerThread server(0, 0.05);
  MOOS::CommClient watcher;
  watcher.Register("DB_CLIENTS");
  watcher.Register("PWATCHER_STATUS");
  ASSERT_TRUE(watcher.Start("localhost", server.Port(), "pWatcher", 50, nullptr));
  MOOSMSG_LIST mail;
  ASSERT_TRUE(Collect(watcher, mail, [](const MOOSMSG_LIST& m) {
    return CountOf(m, "DB_CLIENTS") >= 2 && CountOf(m, "PWATCHER_STATUS") >= 1;
  }));
  bool first_status = true;
  for (const CMOOSMsg& msg : mail) {
    if (msg.GetKey() == "DB_CLIENTS") {
      EXPECT_EQ(msg.GetString(), "pWatcher");
      EXPECT_EQ(msg.GetSource(), "MOOSDB");
    } else {
      EXPECT_EQ(msg.GetString().rfind("MOOSName=pWatcher,cpuload=", 0), 0u) << msg.GetString();
      // Posted at once on connecting: no interval measured yet, so no load figure.
      if (first_status) {
        EXPECT_EQ(msg.GetString().rfind("MOOSName=pWatcher,cpuload=0.00,", 0), 0u)
            << msg.GetString();
      }
      first_status = false;
    }
  }
}

TEST(ServerClient, InvalidInputIsRefusedAtTheClient) {
  MOOS::CommClient client;
  EXPECT_FALSE(client.Start("localhost", 1, "bad name", 50, nullptr));
  EXPECT_FALSE(client.Start("localhost", 1, "", 50, nullptr));
  EXPECT_FALSE(client.Post(CMOOSMsg("", 1.0, 1.0)));
  EXPECT_FALSE(client.Post(CMOOSMsg("X", 1.0, std::nan(""))));
  EXPECT_FALSE(client.Post(CMOOSMsg::Binary("X", std::string(17 << 20, 'x'), 1.0)));
  EXPECT_FALSE(client.Register(""));
}

}  // namespace
