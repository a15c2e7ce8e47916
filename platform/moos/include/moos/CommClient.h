// The bus connection of one application: a communication thread that connects to the MOOSDB
// (and reconnects after a loss), sends postings, keeps the subscriptions and collects mail.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "moos/MOOSMsg.h"

namespace MOOS {

class CommClient {
 public:
  CommClient();
  ~CommClient();
  CommClient(const CommClient&) = delete;
  CommClient& operator=(const CommClient&) = delete;

  // Bounds: postings waiting to be sent, and mail waiting for Fetch. Past them the oldest
  // postings, or the newest mail, are dropped with a line on standard error.
  static constexpr size_t kMaxOutboxBytes = 32u << 20;
  static constexpr size_t kMaxInboxBytes = 256u << 20;

  // The community stamped on the status record (before Start; default "#1").
  void SetCommunity(const std::string& community);

  // Starts the communication thread; false when the name is not a valid client name (no blank,
  // "," or "=") or the thread runs already. `on_connect` runs on that thread after every
  // connection and reconnection, once the server has accepted the client's name and the
  // subscriptions have been restored, and when there were subscriptions to restore, once the
  // current values the server owes for them are waiting for Fetch: what on_connect posts then
  // comes after them and cannot take their place. The thread is driven by socket events and sends
  // each posting as soon as it is made, so `comms_tick` (Hz) sets no rate; it is accepted for the
  // programs' CommsTick. An idle client's thread wakes only for its status record.
  bool Start(const std::string& host, int port, const std::string& name, double comms_tick,
             std::function<void()> on_connect);
  // Stops the thread (sending, for up to about 2 s, what is still queued) and closes the
  // connection.
  void Stop();
  // No more on_connect calls from now on; waits for one that is running to return. Not from
  // within on_connect.
  void DisableOnConnect();

  // Waits until connected (name accepted, subscriptions restored with their current values in,
  // on_connect returned) or the time-out has passed; true when connected.
  bool WaitForConnection(double timeout_seconds) const;
  bool IsConnected() const;

  // Thread-safe. Queued while disconnected (bounded; the oldest are dropped past the bound).
  // False for an empty key, a time that is not finite or a message too large for one frame.
  // An empty source is filled with the client's name.
  bool Post(const CMOOSMsg& msg);
  // Thread-safe and idempotent; remembered and restored on every reconnection.
  bool Register(const std::string& variable);

  // Moves every message received since the last call into `mail`, in arrival order.
  void Fetch(MOOSMSG_LIST& mail);
  // Blocks until mail is waiting or the time-out has passed; true when mail is waiting.
  bool WaitForMail(double timeout_seconds) const;

  // Waits until every posting queued so far has been handed to the operating system and the
  // server has acknowledged it (used by tools that exit right after posting).
  bool Flush(double timeout_seconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
};

}  // namespace MOOS
