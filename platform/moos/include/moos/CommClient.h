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

  // Starts the communication thread. `on_connect` runs on that thread after every connection
  // and reconnection, once the server has accepted the client's name.
  // `comms_tick` is the polling rate (Hz) of the thread.
  bool Start(const std::string& host, int port, const std::string& name, double comms_tick,
             std::function<void()> on_connect);
  // Stops the thread (flushing what can still be sent) and closes the connection.
  void Stop();

  // Waits until connected or the time-out has passed; true when connected.
  bool WaitForConnection(double timeout_seconds) const;
  bool IsConnected() const;

  // Thread-safe. Queued while disconnected (bounded; the oldest are dropped past the bound).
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

  const std::string& GetName() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
};

}  // namespace MOOS
