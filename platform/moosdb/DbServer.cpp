/*
 * Runs a single-threaded poll loop. Each ServeOnce round builds the poll set (the wake eventfd,
 * the listening socket, then one entry per client in m_Clients order), then accepts, reads and
 * handles frames, and enforces the greeting deadline. It then posts DB_CLIENTS when due, writes
 * pending output and finally reaps dead clients. Disconnect only marks a client, so the raw
 * pointers in m_Subscribers and m_ByName stay valid until Reap removes them at the end of the
 * round. Postings go through Deliver, which stores the frame as the current value and queues it
 * for each subscriber. A new subscription owes the stored value through ClientOutput, which reads
 * it out of m_Values when writing.
 */
#include "DbServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "moos/MOOSTime.h"
#include "moos/TcpSocket.h"
#include "moos/Wire.h"

namespace MOOS {
namespace {

// Size of each recv in ReadFrom. The per-round check comes before each recv, so one round can take
// up to kReadPerRound plus one chunk less a byte.
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kReadPerRound = 256 * 1024;  // per client per round, so no client hogs the loop

}  // namespace

// Owned through unique_ptr in m_Clients, so its address stays fixed when the vector grows or is
// partitioned, which the raw pointers held elsewhere rely on.
struct DbServer::Client {
  int fd = -1;
  std::string name;  // set once welcomed
  bool welcomed = false;
  bool closing = false;  // refused: send what is queued, then close
  // Set by Disconnect. The socket stays open and the client stays listed, ignored by the loop,
  // until Reap at the end of the round.
  bool dead = false;
  std::string dead_reason;
  Clock::time_point connected_at;
  // Starts with the small greeting limit; HandleHello raises it to kMaxFrameBytes once the client
  // is welcomed.
  Wire::FrameReader reader{Wire::kMaxGreetingBytes};
  ClientOutput output;
  // Lets Reap remove this client from just the subscriber lists it is in, rather than scanning
  // them all.
  std::vector<std::string> subscriptions;

  std::string Label() const { return welcomed ? name : "connection " + std::to_string(fd); }
};

// A failed eventfd leaves m_WakeFd at -1, which Listen reports, since a constructor cannot. The
// first DB_CLIENTS is due one interval after construction.
DbServer::DbServer(Options options)
    : m_Options(std::move(options)), m_Values(m_Options.max_value_bytes) {
  m_WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  m_NextClientList = Clock::now() + ClientListInterval();
}

DbServer::~DbServer() {
  for (auto& client : m_Clients)
    if (client->fd >= 0) close(client->fd);
  if (m_ListenFd >= 0) close(m_ListenFd);
  if (m_WakeFd >= 0) close(m_WakeFd);
}

bool DbServer::Listen(std::string& error) {
  if (m_WakeFd < 0) {
    error = "cannot create the wake-up event";
    return false;
  }
  m_ListenFd = Net::ListenTcp(m_Options.host, m_Options.port, error);
  if (m_ListenFd < 0) return false;
  m_Port = Net::BoundPort(m_ListenFd);
  return true;
}

// The eventfd write wakes a poll blocked in the serving thread at once. If it fails, the stop only
// waits for the poll timeout, which is at most 1000 ms.
void DbServer::Stop() {
  m_Stop = true;
  uint64_t one = 1;
  ssize_t ignored = write(m_WakeFd, &one, sizeof(one));
  (void)ignored;
}

// The +1 keeps poll from waking a millisecond early and looping with nothing due. Worked: 2.4 ms
// left truncates to 2, giving 3 ms; an overdue list gives a negative count, clamped to 0.
int DbServer::PollTimeoutMs(Clock::time_point now) const {
  auto until = std::chrono::duration_cast<std::chrono::milliseconds>(m_NextClientList - now);
  return std::clamp(static_cast<int>(until.count()) + 1, 0, 1000);
}

DbServer::Clock::duration DbServer::ClientListInterval() const {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(m_Options.clients_interval));
}

void DbServer::Serve() {
  while (!m_Stop) ServeOnce(1000);
}

void DbServer::ServeOnce(int max_wait_ms) {
  auto now = Clock::now();
  // After an accept failure for lack of resources, the listening socket is left out of the poll
  // for a while.
  bool listening = m_ListenFd >= 0 && now >= m_ListenPausedUntil;
  std::vector<pollfd>& entries = m_PollEntries;
  entries.clear();
  entries.push_back({m_WakeFd, POLLIN, 0});
  // An fd of -1 makes poll skip the entry while keeping the indices fixed, so client i is always
  // at entry i + 2.
  entries.push_back({listening ? m_ListenFd : -1, POLLIN, 0});
  // AcceptAll may append clients below; those have no poll entry this round, so the loop stops at
  // this count.
  size_t polled = m_Clients.size();
  for (auto& client : m_Clients) {
    // A closing client is not read from. poll still reports POLLHUP and POLLERR for it, and those
    // are all that is checked below.
    short events = client->closing ? 0 : POLLIN;
    if (!client->output.Empty()) events |= POLLOUT;
    entries.push_back({client->fd, events, 0});
  }
  int timeout = std::min(PollTimeoutMs(now), std::max(0, max_wait_ms));
  int ready = poll(entries.data(), entries.size(), timeout);
  // An EINTR return still goes on with the round, so deadlines, DB_CLIENTS and writes are not
  // skipped.
  if (ready < 0 && errno != EINTR) {
    MOOSFail("MOOSDB: poll: %s", std::strerror(errno));
    return;
  }
  // Reading the eventfd resets its counter; otherwise every later poll would return at once.
  if (entries[0].revents & POLLIN) {
    uint64_t count = 0;
    ssize_t ignored = read(m_WakeFd, &count, sizeof(count));
    (void)ignored;
  }
  if (entries[1].revents & POLLIN) AcceptAll();
  for (size_t i = 0; i < polled; ++i) {
    Client& client = *m_Clients[i];
    short revents = entries[i + 2].revents;
    // A client may already be dead this round, for example disconnected by Queue while another
    // client's posting was delivered.
    if (client.dead) continue;
    if (client.closing && (revents & (POLLHUP | POLLERR))) {
      Disconnect(client, "");
    } else if (revents & (POLLIN | POLLHUP | POLLERR)) {
      ReadFrom(client);
    }
  }
  now = Clock::now();
  auto greeting = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(m_Options.greeting_timeout));
  for (auto& client : m_Clients) {
    if (!client->dead && !client->welcomed && !client->closing &&
        now - client->connected_at > greeting)
      Disconnect(*client, "no greeting in time");
  }
  if (now >= m_NextClientList) {
    PublishClientList();
    // Adding the interval keeps a steady cadence. If the loop fell more than an interval behind,
    // it resyncs instead of posting a burst. Worked: with a 1 s interval, a list due at 10 s and
    // now at 12.5 s, 11 ≤ 12.5, so the next is due at 13.5.
    m_NextClientList += ClientListInterval();
    if (m_NextClientList <= now) m_NextClientList = now + ClientListInterval();
  }
  // Writing after all reads sends the frames queued this round within the same round.
  for (auto& client : m_Clients)
    if (!client->dead && !client->output.Empty()) WriteTo(*client);
  Reap();
}

// Adopt also takes sockets from outside accept4, so it sets non-blocking mode itself. The new
// client is first polled in the next round.
void DbServer::Adopt(int fd) {
  Net::SetNonBlocking(fd);
  auto client = std::make_unique<Client>();
  client->fd = fd;
  client->connected_at = Clock::now();
  m_Clients.push_back(std::move(client));
}

void DbServer::AcceptAll() {
  while (true) {
    int fd = accept4(m_ListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // A pending connection that cannot be accepted keeps the listening socket readable, so
      // listening pauses for 100 ms instead of spinning. Other errors, such as would-block, just
      // end the loop.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        if (!m_ReportedFull) MOOSFail("MOOSDB: cannot accept: %s", std::strerror(errno));
        m_ReportedFull = true;
        m_ListenPausedUntil = Clock::now() + std::chrono::milliseconds(100);
      }
      return;
    }
    // An over-limit connection is accepted and closed at once so it does not stay pending.
    // m_ReportedFull limits the report to once until a later accept succeeds.
    if (m_Clients.size() >= m_Options.max_clients) {
      if (!m_ReportedFull) MOOSFail("MOOSDB: %zu clients; refusing more", m_Clients.size());
      m_ReportedFull = true;
      close(fd);
      continue;
    }
    m_ReportedFull = false;
    Net::SetNoDelay(fd);
    Adopt(fd);
  }
}

void DbServer::ReadFrom(Client& client) {
  char chunk[kReadChunk];
  size_t taken = 0;
  // Reads until recv would block, the client dies or starts closing, or the per-round byte cap is
  // reached. Each chunk's complete frames are handled before the next recv.
  while (!client.dead && !client.closing && taken < kReadPerRound) {
    ssize_t count = recv(client.fd, chunk, sizeof(chunk), 0);
    if (count == 0) {
      Disconnect(client, "closed by the client");
      return;
    }
    if (count < 0) {
      if (!Net::WouldBlock(errno)) Disconnect(client, std::string("read: ") + std::strerror(errno));
      return;
    }
    taken += static_cast<size_t>(count);
    client.reader.Append(chunk, static_cast<size_t>(count));
    std::string_view body;
    // Stopping once closing is set means frames sent after a refused greeting are ignored.
    while (!client.dead && !client.closing) {
      auto result = client.reader.Next(body);
      if (result == Wire::FrameReader::Result::kNeedMore) break;
      if (result == Wire::FrameReader::Result::kBad) {
        Disconnect(client, "frame length out of range");
        return;
      }
      if (!HandleFrame(client, body)) {
        Disconnect(client, "malformed frame");
        return;
      }
    }
  }
}

bool DbServer::HandleFrame(Client& client, std::string_view body) {
  Wire::Frame frame;
  if (!Wire::DecodeFrame(body, frame)) return false;
  if (!client.welcomed) {
    // Before the welcome only a greeting is accepted; any other frame counts as malformed and
    // disconnects.
    return frame.kind == Wire::Kind::kHello && HandleHello(client, frame.text, frame.version);
  }
  switch (frame.kind) {
    case Wire::Kind::kSubscribe: {
      auto& subscribers = m_Subscribers[frame.text];
      // A repeated subscription is ignored, so it neither duplicates deliveries nor owes the value
      // twice.
      if (std::find(subscribers.begin(), subscribers.end(), &client) == subscribers.end()) {
        subscribers.push_back(&client);
        client.subscriptions.push_back(frame.text);
        // A value is owed only when one is kept. Its serial lets ClientOutput skip it if the
        // variable is posted again before it is written, and owed values bypass Queue's byte
        // bound.
        if (const CurrentValues::Value* current = m_Values.Find(frame.text))
          client.output.Owe(frame.text, current->serial);
      }
      return true;
    }
    case Wire::Kind::kPost:
      // The source is overwritten with the client's own name, whatever the frame carried.
      frame.msg.SetSource(client.name);
      Deliver(frame.msg);
      return true;
    // Deliver queues postings synchronously, so the ack reaches the client only after all of its
    // earlier postings have been handled.
    case Wire::Kind::kFlush: {
      std::string ack;
      Wire::AppendSequence(ack, Wire::Kind::kAck, frame.sequence);
      Queue(client, ack);
      return true;
    }
    default:
      return false;
  }
}

// Checks run in order and the first failure sets the refusal. A refusal still returns true, so the
// frame is not called malformed; the refusal is queued and WriteTo disconnects once it is written.
bool DbServer::HandleHello(Client& client, const std::string& name, uint32_t version) {
  std::string refusal;
  if (version != Wire::kProtocolVersion) {
    refusal = "protocol version " + std::to_string(version) + " is not supported";
  } else if (!Wire::IsValidClientName(name)) {
    refusal = "invalid client name (1 to " + std::to_string(Wire::kMaxNameBytes) +
              " characters, no blank, \",\" or \"=\")";
  } else if (Wire::IsServerName(name)) {
    const std::string server(Wire::kServerName);
    refusal = "a client may not be named \"" + name + "\": names beginning with \"" + server +
              "\" are the server's";
  } else if (m_ByName.count(name) != 0) {
    refusal = "a client named \"" + name + "\" is already connected";
  }
  std::string reply;
  if (!refusal.empty()) {
    MOOSTrace("MOOSDB: refused %s: %s\n", client.Label().c_str(), refusal.c_str());
    Wire::AppendRefuse(reply, refusal);
    Queue(client, reply);
    client.closing = true;
    return true;
  }
  client.name = name;
  client.welcomed = true;
  client.reader.SetMaxFrameBytes(Wire::kMaxFrameBytes);
  m_ByName[name] = &client;
  Wire::AppendWelcome(reply);
  Queue(client, reply);
  if (m_Options.log_clients) MOOSTrace("MOOSDB: + %s\n", name.c_str());
  return true;
}

// The frame is encoded once, stored as the current value, then queued for each subscriber. A
// subscriber that Queue disconnects stays in the list until Reap, and later Queue calls return
// early for it.
void DbServer::Deliver(const CMOOSMsg& msg) {
  std::string frame;
  Wire::AppendMessage(frame, Wire::Kind::kMail, msg);
  KeepCurrent(msg.GetKey(), frame);
  auto found = m_Subscribers.find(msg.GetKey());
  if (found == m_Subscribers.end()) return;
  for (Client* subscriber : found->second) Queue(*subscriber, frame);
}

void DbServer::KeepCurrent(const std::string& variable, const std::string& frame) {
  if (m_Values.Keep(variable, frame)) {
    // Reporting re-arms only once usage falls below half the budget, so a store near its limit
    // reports once, not at every posting. With the default 256 MiB, it re-arms below 128 MiB.
    if (m_Values.Bytes() < m_Options.max_value_bytes / 2) m_ReportedValuesFull = false;
    return;
  }
  if (m_ReportedValuesFull) return;
  m_ReportedValuesFull = true;
  MOOSFail(
      "MOOSDB: the current values reached %zu MiB; values that do not fit (%s first) are "
      "delivered but not kept",
      m_Options.max_value_bytes >> 20, variable.c_str());
}

// Only queued frames count against the bound. Past it the client is disconnected rather than
// having frames dropped, so it never silently misses a posting.
void DbServer::Queue(Client& client, const std::string& frame) {
  if (client.dead) return;
  if (client.output.QueuedBytes() + frame.size() > m_Options.max_output_bytes) {
    MOOSFail("MOOSDB: %s is not reading (over %zu MiB waiting); disconnecting",
             client.Label().c_str(), m_Options.max_output_bytes >> 20);
    Disconnect(client, "output queue full");
    return;
  }
  client.output.Append(frame);
}

// Writes until send would block or nothing is left. Next reads owed values out of m_Values only
// when their turn comes.
void DbServer::WriteTo(Client& client) {
  for (std::string_view next = client.output.Next(m_Values); !next.empty();
       next = client.output.Next(m_Values)) {
    ssize_t sent = send(client.fd, next.data(), next.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (!Net::WouldBlock(errno))
        Disconnect(client, std::string("write: ") + std::strerror(errno));
      return;
    }
    client.output.Consume(static_cast<size_t>(sent));
  }
  // Reached only when the output is fully written, so a refused client has received its refusal
  // before it is dropped.
  if (client.closing) Disconnect(client, "");
}

// Only marks the client; later calls keep the first reason. The socket is closed by Reap.
void DbServer::Disconnect(Client& client, const std::string& reason) {
  if (client.dead) return;
  client.dead = true;
  client.dead_reason = reason;
}

// Lists welcomed, live clients in connection order, comma separated. It goes through Deliver, so
// it is also kept as DB_CLIENTS's current value for later subscribers.
void DbServer::PublishClientList() {
  std::string names;
  for (auto& client : m_Clients) {
    if (!client->welcomed || client->dead) continue;
    if (!names.empty()) names += ",";
    names += client->name;
  }
  CMOOSMsg list("DB_CLIENTS", names, MOOS::Time());
  list.SetSource(std::string(Wire::kServerName));
  list.SetCommunity(m_Options.community);
  Deliver(list);
}

void DbServer::Reap() {
  // stable_partition keeps the surviving clients in connection order and moves the dead ones to
  // the end.
  auto gone = std::stable_partition(m_Clients.begin(), m_Clients.end(),
                                    [](const std::unique_ptr<Client>& c) { return !c->dead; });
  for (auto it = gone; it != m_Clients.end(); ++it) {
    Client& client = **it;
    for (const std::string& variable : client.subscriptions) {
      auto found = m_Subscribers.find(variable);
      if (found == m_Subscribers.end()) continue;
      auto& list = found->second;
      list.erase(std::remove(list.begin(), list.end(), &client), list.end());
      // Empty subscriber lists are erased, so the map does not keep entries for variables nobody
      // watches.
      if (list.empty()) m_Subscribers.erase(found);
    }
    if (client.welcomed) {
      m_ByName.erase(client.name);
      if (m_Options.log_clients)
        MOOSTrace("MOOSDB: - %s%s%s\n", client.name.c_str(), client.dead_reason.empty() ? "" : ": ",
                  client.dead_reason.c_str());
    } else if (!client.dead_reason.empty() && client.dead_reason != "closed by the client") {
      MOOSTrace("MOOSDB: closed %s: %s\n", client.Label().c_str(), client.dead_reason.c_str());
    }
    close(client.fd);
    client.fd = -1;
  }
  m_Clients.erase(gone, m_Clients.end());
}

}  // namespace MOOS
