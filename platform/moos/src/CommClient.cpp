// The bus connection: one communication thread per client. It connects (and reconnects every
// second after a loss), introduces the client by name, restores the subscriptions, calls
// on_connect once the current values owed for them are in the inbox, then moves postings from
// the outbox to the socket and mail from the socket to the inbox, and posts the status record
// every 2 s (its load taken over the span since the previous record; the first carries none). It
// sleeps in poll until the socket or the wake-up event (signalled by Post, Register, Flush and
// Stop) has something, or until the next timer (status record, greeting time-out) is due: an idle
// client wakes only for its timers.
#include "moos/CommClient.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "moos/MOOSTime.h"
#include "moos/StatusRecord.h"
#include "moos/TcpSocket.h"
#include "moos/Wire.h"

namespace MOOS {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRetryInterval = std::chrono::seconds(1);
constexpr auto kRetryAfterLoss = std::chrono::milliseconds(300);
constexpr auto kGreetingTimeout = std::chrono::seconds(5);
constexpr auto kStatusInterval = std::chrono::seconds(2);
constexpr auto kStopDrainTime = std::chrono::seconds(2);
constexpr int kConnectTimeoutMs = 1000;
constexpr size_t kReadChunk = 256 * 1024;
constexpr size_t kReadPerRound = 4u << 20;
constexpr size_t kMaxIovecs = 256;
// Room for the server replacing the source with the client's name.
constexpr size_t kMaxPostBytes = Wire::kMaxFrameBytes - 2 * Wire::kMaxNameBytes;

// Rough memory held by one message waiting in the inbox.
size_t HeldBytes(const CMOOSMsg& msg) {
  return Wire::MessageFrameBytes(msg) + sizeof(CMOOSMsg);
}

}  // namespace

struct CommClient::Impl {
  // A frame waiting in the outbox. Subscriptions are not kept over a reconnection (they are
  // restored from the list); postings and flush requests are.
  struct Pending {
    std::string bytes;
    bool is_post = false;
    bool keep_over_reconnect = false;
  };

  // Configuration, fixed by Start.
  std::string host;
  int port = 0;
  std::string name;
  std::string community = "#1";

  std::function<void()> on_connect;
  std::mutex callback_lock;  // held while on_connect runs
  bool callback_enabled = true;

  std::thread thread;
  std::atomic<bool> quit{false};
  int wake_fd = -1;

  // Outbound frames and subscriptions.
  std::mutex out_lock;
  std::deque<Pending> outbox;
  size_t outbox_bytes = 0;
  size_t front_written = 0;  // bytes of outbox.front() already on the socket
  bool link_ready = false;   // name accepted: new subscriptions go out at once
  std::vector<std::string> subscriptions;
  std::unordered_set<std::string> subscribed;
  uint64_t flush_requested = 0;
  uint64_t publishes = 0;
  bool dropping_posts = false;

  std::mutex ack_lock;
  std::condition_variable ack_changed;
  uint64_t flush_acked = 0;

  mutable std::mutex state_lock;
  mutable std::condition_variable state_changed;
  bool connected = false;

  mutable std::mutex in_lock;
  mutable std::condition_variable mail_arrived;
  MOOSMSG_LIST inbox;
  size_t inbox_bytes = 0;
  bool dropping_mail = false;

  // Owned by the communication thread.
  int fd = -1;
  bool welcomed = false;
  Clock::time_point greeting_since;
  Wire::FrameReader reader{Wire::kMaxFrameBytes};
  std::vector<char> read_buffer = std::vector<char>(kReadChunk);
  Clock::time_point started;
  Clock::time_point last_status;
  bool status_posted = false;
  CpuMeter cpu{std::chrono::duration<double>(kStatusInterval).count()};
  bool reported_failure = false;
  bool lost_link = false;  // the last connection had been accepted
  std::string last_refusal;
  // The flush sent behind the subscriptions a welcome restored: the server answers it after the
  // current values it owes for them, and the connection is made (on_connect) once the answer is
  // in. 0 when none is awaited.
  uint64_t connect_flush = 0;
  Clock::time_point connect_flush_since;

  void Wake() {
    uint64_t one = 1;
    ssize_t ignored = write(wake_fd, &one, sizeof(one));
    (void)ignored;
  }

  void DrainWake() {
    uint64_t count = 0;
    ssize_t ignored = read(wake_fd, &count, sizeof(count));
    (void)ignored;
  }

  // Appends a frame; the caller holds out_lock. True when the outbox was empty before.
  bool PushLocked(Pending pending) {
    bool was_empty = outbox.empty();
    outbox_bytes += pending.bytes.size();
    outbox.push_back(std::move(pending));
    return was_empty;
  }

  // Removes the oldest postings until `incoming` more bytes fit; the caller holds out_lock.
  void MakeRoomLocked(size_t incoming) {
    auto it = outbox.begin();
    if (it != outbox.end() && front_written > 0) ++it;  // partly on the socket already
    while (outbox_bytes + incoming > kMaxOutboxBytes && it != outbox.end()) {
      if (!it->is_post) {
        ++it;
        continue;
      }
      outbox_bytes -= it->bytes.size();
      it = outbox.erase(it);
      if (!dropping_posts) {
        dropping_posts = true;
        MOOSFail("%s: outbox over %zu MiB; dropping the oldest postings", name.c_str(),
                 kMaxOutboxBytes >> 20);
      }
    }
  }

  void Body();
  void TryConnect();
  void Service();
  void ReadAvailable();
  bool HandleFrame(std::string_view body, MOOSMSG_LIST& mail);
  void OnWelcome();
  // The connection is made: on_connect, then connected.
  void OnConnected();
  void Drop(const std::string& reason);
  // Writes what the socket takes now; false when the socket failed.
  bool WriteAvailable();
  bool HasOutput();
  int SleepMs() const;
  void PostStatusIfDue();
  void DrainBeforeStop();
  void Deliver(MOOSMSG_LIST& mail);
};

void CommClient::Impl::Body() {
  auto next_attempt = Clock::now();
  while (!quit) {
    if (fd >= 0) {
      Service();
      if (fd < 0) next_attempt = Clock::now() + (lost_link ? kRetryAfterLoss : kRetryInterval);
      continue;
    }
    auto now = Clock::now();
    if (now < next_attempt) {
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_attempt - now);
      pollfd entry{wake_fd, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(wait.count()) + 1) > 0) DrainWake();
      continue;
    }
    TryConnect();
    next_attempt = Clock::now() + kRetryInterval;
  }
  if (fd >= 0 && welcomed) DrainBeforeStop();
  if (fd >= 0) Drop("");
}

void CommClient::Impl::TryConnect() {
  std::string error;
  fd = Net::ConnectTcp(host, port, kConnectTimeoutMs, error);
  if (fd < 0) {
    if (!reported_failure) {
      MOOSFail("%s: %s (retrying every second)", name.c_str(), error.c_str());
      reported_failure = true;
    }
    return;
  }
  std::string hello;
  Wire::AppendHello(hello, name);
  // A fresh socket's buffer takes the short greeting whole.
  if (send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size())) {
    Drop("cannot greet the server");
    return;
  }
  welcomed = false;
  greeting_since = Clock::now();
}

bool CommClient::Impl::HasOutput() {
  std::lock_guard<std::mutex> guard(out_lock);
  return !outbox.empty();
}

void CommClient::Impl::Service() {
  if (welcomed && !WriteAvailable()) {
    Drop("write failed");
    return;
  }
  pollfd entries[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  if (welcomed && HasOutput()) entries[0].events |= POLLOUT;
  int ready = poll(entries, 2, SleepMs());
  if (ready < 0 && errno != EINTR) {
    Drop(std::string("poll: ") + std::strerror(errno));
    return;
  }
  if (entries[1].revents & POLLIN) DrainWake();
  if (entries[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadAvailable();
  if (fd < 0) return;
  if (!welcomed) {
    if (Clock::now() - greeting_since > kGreetingTimeout) Drop("no answer to the greeting");
    return;
  }
  if (connect_flush != 0 && Clock::now() - connect_flush_since > kGreetingTimeout) {
    Drop("no answer to the subscriptions");
    return;
  }
  if (!WriteAvailable()) {
    Drop("write failed");
    return;
  }
  PostStatusIfDue();
}

// Until the status record is due or, before the welcome, until the greeting times out (and the
// answer to the subscriptions, while it is awaited).
int CommClient::Impl::SleepMs() const {
  Clock::time_point due =
      welcomed ? last_status + kStatusInterval : greeting_since + kGreetingTimeout;
  if (connect_flush != 0) due = std::min(due, connect_flush_since + kGreetingTimeout);
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
  const auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(kGreetingTimeout);
  return static_cast<int>(std::clamp<int64_t>(wait.count() + 1, 0, longest.count()));
}

void CommClient::Impl::ReadAvailable() {
  std::vector<char>& chunk = read_buffer;
  MOOSMSG_LIST mail;
  size_t taken = 0;
  while (fd >= 0 && taken < kReadPerRound) {
    ssize_t count = recv(fd, chunk.data(), chunk.size(), 0);
    if (count == 0) {
      Drop("the server closed the connection");
      break;
    }
    if (count < 0) {
      if (!Net::WouldBlock(errno)) Drop(std::string("read: ") + std::strerror(errno));
      break;
    }
    taken += static_cast<size_t>(count);
    reader.Append(chunk.data(), static_cast<size_t>(count));
    std::string_view body;
    Wire::FrameReader::Result result;
    while (fd >= 0 && (result = reader.Next(body)) == Wire::FrameReader::Result::kFrame) {
      if (!HandleFrame(body, mail)) Drop("malformed frame from the server");
    }
    if (fd >= 0 && result == Wire::FrameReader::Result::kBad)
      Drop("bad frame length from the server");
  }
  Deliver(mail);
}

void CommClient::Impl::Deliver(MOOSMSG_LIST& mail) {
  if (mail.empty()) return;
  {
    std::lock_guard<std::mutex> guard(in_lock);
    while (!mail.empty()) {
      size_t bytes = HeldBytes(mail.front());
      if (inbox_bytes + bytes > kMaxInboxBytes) {
        if (!dropping_mail) {
          dropping_mail = true;
          MOOSFail("%s: inbox over %zu MiB (the application is not fetching); dropping mail",
                   name.c_str(), kMaxInboxBytes >> 20);
        }
        mail.pop_front();
        continue;
      }
      inbox_bytes += bytes;
      inbox.splice(inbox.end(), mail, mail.begin());
    }
  }
  mail_arrived.notify_all();
}

bool CommClient::Impl::HandleFrame(std::string_view body, MOOSMSG_LIST& mail) {
  Wire::Frame frame;
  if (!Wire::DecodeFrame(body, frame)) return false;
  switch (frame.kind) {
    case Wire::Kind::kWelcome:
      if (welcomed) return false;
      OnWelcome();
      return true;
    case Wire::Kind::kRefuse:
      if (frame.text != last_refusal) {
        MOOSFail("%s: the MOOSDB refused the connection: %s", name.c_str(), frame.text.c_str());
        last_refusal = frame.text;
      }
      Drop("");
      return true;
    case Wire::Kind::kMail:
      if (!welcomed) return false;
      mail.push_back(std::move(frame.msg));
      return true;
    case Wire::Kind::kAck: {
      {
        std::lock_guard<std::mutex> guard(ack_lock);
        flush_acked = std::max(flush_acked, frame.sequence);
      }
      ack_changed.notify_all();
      if (connect_flush != 0 && frame.sequence >= connect_flush) {
        connect_flush = 0;
        Deliver(mail);  // the current values, before the program's connection step
        OnConnected();
      }
      return true;
    }
    default:
      return false;
  }
}

void CommClient::Impl::OnWelcome() {
  welcomed = true;
  reported_failure = false;
  last_refusal.clear();
  {
    std::lock_guard<std::mutex> guard(out_lock);
    link_ready = true;
    // Subscriptions go first, so that postings queued while disconnected reach this client too
    // when it subscribes to them.
    for (auto it = subscriptions.rbegin(); it != subscriptions.rend(); ++it) {
      Pending pending;
      Wire::AppendSubscribe(pending.bytes, *it);
      outbox_bytes += pending.bytes.size();
      outbox.push_front(std::move(pending));
    }
    // A flush behind them, and behind what was queued while disconnected (so that an earlier
    // Flush is not confirmed before its postings are in): the server answers it after the
    // current values it owes for the subscriptions. The program's connection step waits for
    // that answer, so that what it posts there cannot take the place of a value it was owed
    // (the server sends a variable posted again before its value went out once, as the later
    // posting) and reaches it only after those values.
    if (!subscriptions.empty()) {
      Pending flush;
      connect_flush = ++flush_requested;
      Wire::AppendSequence(flush.bytes, Wire::Kind::kFlush, connect_flush);
      PushLocked(std::move(flush));
      connect_flush_since = Clock::now();
    }
  }
  // Diagnostics go to standard error: standard output belongs to the program.
  std::fprintf(stderr, "%s: connected to the MOOSDB at %s:%d\n", name.c_str(), host.c_str(), port);
  if (!WriteAvailable()) {
    Drop("write failed");
    return;
  }
  if (connect_flush == 0) OnConnected();
}

void CommClient::Impl::OnConnected() {
  {
    std::lock_guard<std::mutex> guard(callback_lock);
    if (callback_enabled && on_connect) on_connect();
  }
  {
    std::lock_guard<std::mutex> guard(state_lock);
    connected = true;
  }
  state_changed.notify_all();
}

void CommClient::Impl::Drop(const std::string& reason) {
  if (fd < 0) return;
  close(fd);
  fd = -1;
  reader = Wire::FrameReader(Wire::kMaxFrameBytes);
  bool was_welcomed = welcomed;
  welcomed = false;
  lost_link = was_welcomed;
  connect_flush = 0;
  {
    std::lock_guard<std::mutex> guard(out_lock);
    link_ready = false;
    front_written = 0;  // the server drops a partial frame: send it whole next time
    for (auto it = outbox.begin(); it != outbox.end();) {
      if (it->keep_over_reconnect) {
        ++it;
      } else {
        outbox_bytes -= it->bytes.size();
        it = outbox.erase(it);
      }
    }
  }
  {
    std::lock_guard<std::mutex> guard(state_lock);
    connected = false;
  }
  state_changed.notify_all();
  if (was_welcomed && !reason.empty() && !quit)
    MOOSFail("%s: lost the MOOSDB connection (%s); reconnecting", name.c_str(), reason.c_str());
}

bool CommClient::Impl::WriteAvailable() {
  std::lock_guard<std::mutex> guard(out_lock);
  while (!outbox.empty()) {
    iovec vectors[kMaxIovecs];
    size_t count = 0;
    for (auto it = outbox.begin(); it != outbox.end() && count < kMaxIovecs; ++it, ++count) {
      size_t skip = count == 0 ? front_written : 0;
      vectors[count].iov_base = const_cast<char*>(it->bytes.data() + skip);
      vectors[count].iov_len = it->bytes.size() - skip;
    }
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = count;
    ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) return Net::WouldBlock(errno);
    size_t remaining = static_cast<size_t>(sent);
    while (remaining > 0) {
      size_t left_in_front = outbox.front().bytes.size() - front_written;
      if (remaining < left_in_front) {
        front_written += remaining;
        break;
      }
      remaining -= left_in_front;
      outbox_bytes -= outbox.front().bytes.size();
      outbox.pop_front();
      front_written = 0;
    }
    if (outbox_bytes < kMaxOutboxBytes / 2) dropping_posts = false;
    if (front_written > 0) break;  // the socket is full for now
  }
  return true;
}

void CommClient::Impl::PostStatusIfDue() {
  auto now = Clock::now();
  if (status_posted && now - last_status < kStatusInterval) return;
  StatusFigures figures;
  figures.name = name;
  figures.cpuload = cpu.Percent(
      {ProcessCpuSeconds(), std::chrono::duration<double>(now.time_since_epoch()).count()});
  figures.uptime = std::chrono::duration<double>(now - started).count();
  Pending pending;
  pending.is_post = true;
  {
    std::lock_guard<std::mutex> guard(out_lock);
    figures.publishes = publishes;
    figures.subscriptions = subscriptions.size();
  }
  CMOOSMsg status(StatusVariable(name), StatusText(figures), MOOS::Time());
  status.SetSource(name);
  status.SetCommunity(community);
  Wire::AppendMessage(pending.bytes, Wire::Kind::kPost, status);
  {
    std::lock_guard<std::mutex> guard(out_lock);
    PushLocked(std::move(pending));
  }
  last_status = now;
  status_posted = true;
  if (!WriteAvailable()) Drop("write failed");
}

void CommClient::Impl::DrainBeforeStop() {
  auto deadline = Clock::now() + kStopDrainTime;
  while (fd >= 0 && HasOutput() && Clock::now() < deadline) {
    if (!WriteAvailable()) return;
    if (!HasOutput()) break;
    pollfd entry{fd, POLLOUT, 0};
    poll(&entry, 1, 50);
  }
  if (fd >= 0) shutdown(fd, SHUT_WR);
}

CommClient::CommClient() : m_pImpl(new Impl) {
  m_pImpl->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CommClient::~CommClient() {
  Stop();
  if (m_pImpl->wake_fd >= 0) close(m_pImpl->wake_fd);
}

void CommClient::SetCommunity(const std::string& community) {
  m_pImpl->community = community;
}

bool CommClient::Start(const std::string& host, int port, const std::string& name,
                       double /*comms_tick*/, std::function<void()> on_connect) {
  Impl& impl = *m_pImpl;
  if (impl.thread.joinable()) return false;
  if (!Wire::IsValidClientName(name))
    return MOOSFail("invalid client name \"%s\": 1 to %zu characters, no blank, \",\" or \"=\"",
                    name.c_str(), Wire::kMaxNameBytes);
  if (impl.wake_fd < 0) return MOOSFail("%s: cannot create the wake-up event", name.c_str());
  impl.host = host;
  impl.port = port;
  impl.name = name;
  impl.on_connect = std::move(on_connect);
  impl.started = Clock::now();
  impl.quit = false;
  impl.thread = std::thread([&impl] { impl.Body(); });
  return true;
}

void CommClient::Stop() {
  Impl& impl = *m_pImpl;
  if (!impl.thread.joinable()) return;
  impl.quit = true;
  if (impl.thread.get_id() == std::this_thread::get_id()) return;  // from on_connect
  impl.Wake();
  impl.thread.join();
}

void CommClient::DisableOnConnect() {
  std::lock_guard<std::mutex> guard(m_pImpl->callback_lock);
  m_pImpl->callback_enabled = false;
}

bool CommClient::WaitForConnection(double timeout_seconds) const {
  std::unique_lock<std::mutex> guard(m_pImpl->state_lock);
  auto timeout = std::chrono::duration<double>(std::max(0.0, timeout_seconds));
  return m_pImpl->state_changed.wait_for(guard, timeout, [this] { return m_pImpl->connected; });
}

bool CommClient::IsConnected() const {
  std::lock_guard<std::mutex> guard(m_pImpl->state_lock);
  return m_pImpl->connected;
}

bool CommClient::Post(const CMOOSMsg& msg) {
  Impl& impl = *m_pImpl;
  if (msg.GetKey().empty() || !std::isfinite(msg.GetTime())) return false;
  Impl::Pending pending;
  pending.is_post = true;
  pending.keep_over_reconnect = true;
  if (msg.GetSource().empty()) {
    CMOOSMsg stamped = msg;
    stamped.SetSource(impl.name);
    Wire::AppendMessage(pending.bytes, Wire::Kind::kPost, stamped);
  } else {
    Wire::AppendMessage(pending.bytes, Wire::Kind::kPost, msg);
  }
  if (pending.bytes.size() > kMaxPostBytes)
    return MOOSFail("%s: posting of %s is too large (%zu bytes)", impl.name.c_str(),
                    msg.GetKey().c_str(), pending.bytes.size());
  bool wake;
  {
    std::lock_guard<std::mutex> guard(impl.out_lock);
    impl.MakeRoomLocked(pending.bytes.size());
    ++impl.publishes;
    wake = impl.PushLocked(std::move(pending));
  }
  if (wake) impl.Wake();
  return true;
}

bool CommClient::Register(const std::string& variable) {
  Impl& impl = *m_pImpl;
  if (variable.empty() || variable.size() > kMaxPostBytes) return false;
  bool wake = false;
  {
    std::lock_guard<std::mutex> guard(impl.out_lock);
    if (!impl.subscribed.insert(variable).second) return true;
    impl.subscriptions.push_back(variable);
    if (impl.link_ready) {
      Impl::Pending pending;
      Wire::AppendSubscribe(pending.bytes, variable);
      wake = impl.PushLocked(std::move(pending));
    }
  }
  if (wake) impl.Wake();
  return true;
}

void CommClient::Fetch(MOOSMSG_LIST& mail) {
  std::lock_guard<std::mutex> guard(m_pImpl->in_lock);
  mail.splice(mail.end(), m_pImpl->inbox);
  m_pImpl->inbox_bytes = 0;
  m_pImpl->dropping_mail = false;
}

bool CommClient::WaitForMail(double timeout_seconds) const {
  std::unique_lock<std::mutex> guard(m_pImpl->in_lock);
  auto timeout = std::chrono::duration<double>(std::max(0.0, timeout_seconds));
  return m_pImpl->mail_arrived.wait_for(guard, timeout, [this] { return !m_pImpl->inbox.empty(); });
}

bool CommClient::Flush(double timeout_seconds) {
  Impl& impl = *m_pImpl;
  uint64_t target;
  bool wake;
  {
    std::lock_guard<std::mutex> guard(impl.out_lock);
    target = ++impl.flush_requested;
    Impl::Pending pending;
    pending.keep_over_reconnect = true;
    Wire::AppendSequence(pending.bytes, Wire::Kind::kFlush, target);
    wake = impl.PushLocked(std::move(pending));
  }
  if (wake) impl.Wake();
  std::unique_lock<std::mutex> guard(impl.ack_lock);
  auto timeout = std::chrono::duration<double>(std::max(0.0, timeout_seconds));
  return impl.ack_changed.wait_for(guard, timeout, [&] { return impl.flush_acked >= target; });
}

}  // namespace MOOS
