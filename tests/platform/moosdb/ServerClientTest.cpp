// The server and the client library together in one process on loopback (runs under the
// sanitizers with the unit tests): connection life cycle, flush, bounded outbox, refusals.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BusRelay.h"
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

// A client on a connection of its own to a server that the test serves round by round: it sends
// frames of its choosing and reads the server's frames one by one.
class FrameClient {
 public:
  explicit FrameClient(MOOS::DbServer& server) : m_Server(server) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return;
    server.Adopt(ends[0]);
    m_Fd = ends[1];
  }
  ~FrameClient() { Close(); }
  FrameClient(const FrameClient&) = delete;
  FrameClient& operator=(const FrameClient&) = delete;

  void Close() {
    if (m_Fd >= 0) close(m_Fd);
    m_Fd = -1;
  }

  // Sends the bytes whole, serving the server while the socket is full.
  bool Send(const std::string& bytes) {
    size_t sent = 0;
    for (int round = 0; m_Fd >= 0 && sent < bytes.size() && round < 1000; ++round) {
      ssize_t count = send(m_Fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (count > 0) sent += static_cast<size_t>(count);
      if (sent < bytes.size()) m_Server.ServeOnce(10);
    }
    return sent == bytes.size();
  }

  // Serves until the server's next frame has arrived; false when none came.
  bool Next(MOOS::Wire::Frame& frame) {
    std::string_view body;
    for (int round = 0; m_Fd >= 0 && round < 100; ++round) {
      if (m_Reader.Next(body) == MOOS::Wire::FrameReader::Result::kFrame)
        return MOOS::Wire::DecodeFrame(body, frame);
      m_Server.ServeOnce(100);
      char bytes[4096];
      ssize_t count;
      while ((count = recv(m_Fd, bytes, sizeof(bytes), 0)) > 0)
        m_Reader.Append(bytes, static_cast<size_t>(count));
    }
    return false;
  }

  // Greets the server under `name`: "welcome" or the refusal text.
  std::string Greet(const std::string& name) {
    std::string hello;
    MOOS::Wire::AppendHello(hello, name);
    if (!Send(hello)) return "greeting not sent";
    MOOS::Wire::Frame frame;
    if (!Next(frame)) return "no answer";
    if (frame.kind == MOOS::Wire::Kind::kWelcome) return "welcome";
    return frame.kind == MOOS::Wire::Kind::kRefuse ? frame.text : "unexpected answer";
  }

  bool Subscribe(const std::string& variable) {
    std::string frame;
    MOOS::Wire::AppendSubscribe(frame, variable);
    return Send(frame);
  }

  bool Post(const CMOOSMsg& msg) {
    std::string frame;
    MOOS::Wire::AppendMessage(frame, MOOS::Wire::Kind::kPost, msg);
    return Send(frame);
  }

  // Sends a flush and serves until it is acknowledged: the mail the server sent before.
  std::vector<CMOOSMsg> MailUntilAck() {
    std::string flush;
    MOOS::Wire::AppendSequence(flush, MOOS::Wire::Kind::kFlush, ++m_Sequence);
    std::vector<CMOOSMsg> mail;
    MOOS::Wire::Frame frame;
    if (!Send(flush)) return mail;
    while (Next(frame)) {
      if (frame.kind == MOOS::Wire::Kind::kAck && frame.sequence == m_Sequence) break;
      if (frame.kind == MOOS::Wire::Kind::kMail) mail.push_back(frame.msg);
    }
    return mail;
  }

 private:
  MOOS::DbServer& m_Server;
  int m_Fd = -1;
  MOOS::Wire::FrameReader m_Reader;
  uint64_t m_Sequence = 0;
};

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
  // Each connection stays open, holding its name while it is welcomed.
  std::vector<std::unique_ptr<FrameClient>> kept;
  for (const Case& c : cases) {
    kept.push_back(std::make_unique<FrameClient>(server));
    EXPECT_EQ(kept.back()->Greet(c.name), c.answer) << c.name;
  }
}

std::vector<std::string> KeysOf(const std::vector<CMOOSMsg>& mail) {
  std::vector<std::string> keys;
  for (const CMOOSMsg& msg : mail) keys.push_back(msg.GetKey());
  return keys;
}

CMOOSMsg Posting(const std::string& key, const std::string& text, double time) {
  CMOOSMsg msg(key, text, time);
  msg.SetSource("pForged");  // the server puts the poster's name in its place
  msg.SetCommunity("sea");
  return msg;
}

MOOS::DbServer::Options QuietServer() {
  MOOS::DbServer::Options options;
  options.log_clients = false;
  options.clients_interval = 3600;  // no DB_CLIENTS in the way
  return options;
}

TEST(ServerCurrentValues, ASubscriberGetsTheLatestPostingOfAWrittenVariableAtOnce) {
  MOOS::DbServer server(QuietServer());
  auto poster = std::make_unique<FrameClient>(server);
  ASSERT_EQ(poster->Greet("pPoster"), "welcome");
  CMOOSMsg number("NUM", 4.5, 1234.25);
  number.SetCommunity("sea");
  ASSERT_TRUE(poster->Post(number));
  ASSERT_TRUE(poster->Post(Posting("TXT", "first", 1000)));
  ASSERT_TRUE(poster->Post(Posting("TXT", "latest", 999)));  // the latest posted, not the newest
  ASSERT_TRUE(poster->Post(CMOOSMsg::Binary("BIN", std::string("\0\1", 2), 7)));
  ASSERT_TRUE(poster->MailUntilAck().empty());

  FrameClient reader(server);
  ASSERT_EQ(reader.Greet("pReader"), "welcome");
  for (const char* variable : {"NEVER", "NUM", "TXT", "BIN"})
    ASSERT_TRUE(reader.Subscribe(variable));
  std::vector<CMOOSMsg> mail = reader.MailUntilAck();
  ASSERT_EQ(KeysOf(mail), (std::vector<std::string>{"NUM", "TXT", "BIN"}));  // NEVER: nothing
  EXPECT_TRUE(mail[0].IsDouble());
  EXPECT_EQ(mail[0].GetDouble(), 4.5);
  EXPECT_EQ(mail[0].GetTime(), 1234.25);
  EXPECT_EQ(mail[0].GetSource(), "pPoster");
  EXPECT_EQ(mail[0].GetCommunity(), "sea");
  EXPECT_TRUE(mail[1].IsString());
  EXPECT_EQ(mail[1].GetString(), "latest");
  EXPECT_EQ(mail[1].GetTime(), 999);
  EXPECT_EQ(mail[1].GetSource(), "pPoster");
  EXPECT_TRUE(mail[2].IsBinary());
  EXPECT_EQ(mail[2].GetString(), std::string("\0\1", 2));

  // Subscribing again on the same connection changes nothing: no second copy.
  ASSERT_TRUE(reader.Subscribe("TXT"));
  EXPECT_TRUE(reader.MailUntilAck().empty());
  // Later postings follow as before, once each.
  ASSERT_TRUE(poster->Post(Posting("TXT", "later", 1001)));
  ASSERT_TRUE(poster->MailUntilAck().empty());
  mail = reader.MailUntilAck();
  ASSERT_EQ(KeysOf(mail), std::vector<std::string>{"TXT"});
  EXPECT_EQ(mail[0].GetString(), "later");

  // The value outlives its poster's connection; a new connection gets it again.
  poster.reset();
  FrameClient again(server);
  ASSERT_EQ(again.Greet("pReader2"), "welcome");
  ASSERT_TRUE(again.Subscribe("TXT"));
  mail = again.MailUntilAck();
  ASSERT_EQ(KeysOf(mail), std::vector<std::string>{"TXT"});
  EXPECT_EQ(mail[0].GetString(), "later");
  EXPECT_EQ(mail[0].GetSource(), "pPoster");
}

TEST(ServerCurrentValues, TheValuesKeptAreBoundedAndNeverStale) {
  MOOS::DbServer::Options options = QuietServer();
  options.max_value_bytes = 4096;
  MOOS::DbServer server(options);
  FrameClient poster(server), reader(server);
  ASSERT_EQ(poster.Greet("pPoster"), "welcome");
  ASSERT_EQ(reader.Greet("pReader"), "welcome");
  ASSERT_TRUE(reader.Subscribe("B"));
  ASSERT_TRUE(reader.MailUntilAck().empty());  // subscribed before the postings
  ASSERT_TRUE(poster.Post(Posting("A", std::string(2000, 'a'), 1)));
  ASSERT_TRUE(poster.Post(Posting("B", std::string(2500, 'b'), 2)));  // no room left: not kept
  ASSERT_TRUE(poster.MailUntilAck().empty());
  EXPECT_EQ(KeysOf(reader.MailUntilAck()), std::vector<std::string>{"B"});  // but delivered

  int late_clients = 0;
  const auto current = [&](const std::string& variable) {
    FrameClient late(server);  // a name of its own: the server may not have seen the last go
    const std::string name = "pLate" + std::to_string(++late_clients);
    std::vector<CMOOSMsg> mail;
    if (late.Greet(name) == "welcome" && late.Subscribe(variable)) mail = late.MailUntilAck();
    return mail.empty() ? std::string("<none>") : mail.front().GetString();
  };
  EXPECT_EQ(current("A"), std::string(2000, 'a'));
  EXPECT_EQ(current("B"), "<none>");
  // A newer value that does not fit takes the older one with it, rather than leave it stale.
  ASSERT_TRUE(poster.Post(Posting("A", std::string(4500, 'A'), 3)));
  ASSERT_TRUE(poster.MailUntilAck().empty());
  EXPECT_EQ(current("A"), "<none>");
  ASSERT_TRUE(poster.Post(Posting("A", "small", 4)));
  ASSERT_TRUE(poster.Post(Posting("B", "small too", 5)));
  ASSERT_TRUE(poster.MailUntilAck().empty());
  EXPECT_EQ(current("A"), "small");
  EXPECT_EQ(current("B"), "small too");
}

// A server whose bound of a client's unread output is smaller than the current values a reader
// subscribes to, with a poster and the reader (connected first, so served first in a round).
class ServerReplay : public ::testing::Test {
 protected:
  static MOOS::DbServer::Options Bounded() {
    MOOS::DbServer::Options options = QuietServer();
    options.max_output_bytes = 64 * 1024;
    return options;
  }
  void SetUp() override {
    ASSERT_EQ(reader.Greet("pReader"), "welcome");
    ASSERT_EQ(poster.Greet("pPoster"), "welcome");
  }
  // Posts `variable` with a value of `bytes` bytes of `fill`, at time `time`.
  void PostValue(const std::string& variable, size_t bytes, char fill, double time) {
    ASSERT_TRUE(poster.Post(Posting(variable, std::string(bytes, fill), time)));
  }

  MOOS::DbServer server{Bounded()};
  FrameClient reader{server};
  FrameClient poster{server};
};

TEST_F(ServerReplay, CurrentValuesOverTheOutputBoundGoOutAsTheClientReads) {
  const size_t kValueBytes = 40 * 1024;  // three of them: 120 KiB against the bound of 64 KiB
  PostValue("A", kValueBytes, 'a', 1);
  PostValue("B", kValueBytes, 'b', 2);
  PostValue("C", kValueBytes, 'c', 3);
  ASSERT_TRUE(poster.MailUntilAck().empty());
  for (const char* variable : {"A", "B", "C"}) ASSERT_TRUE(reader.Subscribe(variable));
  std::vector<CMOOSMsg> mail = reader.MailUntilAck();  // all three come before the ack
  ASSERT_EQ(KeysOf(mail), (std::vector<std::string>{"A", "B", "C"}));
  for (size_t i = 0; i < mail.size(); ++i) {
    EXPECT_EQ(mail[i].GetString(), std::string(kValueBytes, static_cast<char>('a' + i)));
    EXPECT_EQ(mail[i].GetTime(), 1.0 + i);
    EXPECT_EQ(mail[i].GetSource(), "pPoster");
  }
  PostValue("B", 10, 'B', 4);
  ASSERT_TRUE(poster.MailUntilAck().empty());
  mail = reader.MailUntilAck();
  ASSERT_EQ(KeysOf(mail), std::vector<std::string>{"B"});
  EXPECT_EQ(mail[0].GetString(), "BBBBBBBBBB");
}

TEST_F(ServerReplay, AVariablePostedAgainBeforeItsValueIsSentComesOnceAsTheLaterPosting) {
  PostValue("A", 100, 'a', 1);
  PostValue("B", 100, 'b', 2);
  ASSERT_TRUE(poster.MailUntilAck().empty());
  // The server reads the subscriptions and the new posting of B in the same round, the reader's
  // first: B is posted again after the reader subscribed, before its value went out.
  ASSERT_TRUE(reader.Subscribe("A"));
  ASSERT_TRUE(reader.Subscribe("B"));
  PostValue("B", 3, 'B', 3);
  std::vector<CMOOSMsg> mail = reader.MailUntilAck();
  std::vector<CMOOSMsg> later = reader.MailUntilAck();
  mail.insert(mail.end(), later.begin(), later.end());
  // A as it was; B once, the newer value (neither the older after it nor the newer twice).
  ASSERT_EQ(KeysOf(mail), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(mail[0].GetString(), std::string(100, 'a'));
  EXPECT_EQ(mail[1].GetString(), "BBB");
  EXPECT_EQ(mail[1].GetTime(), 3);
}

// After a renewed connection, on_connect runs once the current values owed for the restored
// subscriptions are in, so that what it posts comes after them and cannot take their place: the
// subject resets FLAG there and still hears first what another client posted during the outage.
TEST(ServerClient, OnConnectRunsOnceTheCurrentValuesOfTheRestoredSubscriptionsAreIn) {
  ServerThread server(0);
  testsupport::BusRelay relay;
  ASSERT_TRUE(relay.start(0, static_cast<uint16_t>(server.Port())));
  MOOS::CommClient subject;
  std::mutex lock;
  std::vector<std::vector<std::string>> heardAtConnect;  // one list per on_connect
  subject.Register("FLAG");
  ASSERT_TRUE(subject.Start("localhost", relay.port(), "pSubject", 50, [&] {
    MOOSMSG_LIST waiting;
    subject.Fetch(waiting);
    std::vector<std::string> heard;
    for (const CMOOSMsg& msg : waiting) heard.push_back(msg.GetSource() + " " + msg.GetString());
    {
      std::lock_guard<std::mutex> guard(lock);
      heardAtConnect.push_back(heard);
    }
    subject.Post(CMOOSMsg("FLAG", std::string("reset"), MOOSTime()));
  }));
  ASSERT_TRUE(subject.WaitForConnection(kPatience));
  // Its first reset is in at the server (kept over the reconnection, it would come after the
  // restored subscription and take the place of the helm's value), and its echo is taken.
  ASSERT_TRUE(subject.Flush(kPatience));
  MOOSMSG_LIST echo;
  ASSERT_TRUE(
      Collect(subject, echo, [](const MOOSMSG_LIST& m) { return CountOf(m, "FLAG") >= 1; }));

  relay.hold(true);  // the outage lasts until the relay is released
  relay.cut();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !subject.IsConnected(); }, kPatience));
  MOOS::CommClient helm;
  ASSERT_TRUE(helm.Start("localhost", server.Port(), "pHelm", 50, nullptr));
  ASSERT_TRUE(helm.WaitForConnection(kPatience));
  ASSERT_TRUE(helm.Post(CMOOSMsg("FLAG", std::string("reached"), MOOSTime())));
  ASSERT_TRUE(helm.Flush(kPatience));
  relay.hold(false);

  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        std::lock_guard<std::mutex> guard(lock);
        return heardAtConnect.size() >= 2;
      },
      kPatience));
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(heardAtConnect[0], std::vector<std::string>{}) << "FLAG had no value yet";
  EXPECT_EQ(heardAtConnect[1], std::vector<std::string>{"pHelm reached"});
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
  bool first_list = true, first_status = true;
  for (const CMOOSMsg& msg : mail) {
    if (msg.GetKey() == "DB_CLIENTS") {
      // The first may be the current value: a list made before pWatcher had joined.
      if (!first_list || !msg.GetString().empty()) {
        EXPECT_EQ(msg.GetString(), "pWatcher");
      }
      EXPECT_EQ(msg.GetSource(), "MOOSDB");
      first_list = false;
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
