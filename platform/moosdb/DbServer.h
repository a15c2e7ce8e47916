// The bus server: accepts clients, takes their subscriptions and delivers every posting to every
// client subscribed to its variable, in the order received. It keeps the latest posting of every
// variable, its current value, and sends it to a client that subscribes to the variable (with the
// poster's source, time and kind) before anything queued for the client after the subscription,
// as the client reads (ClientOutput.h); a variable never written sends nothing. It posts
// DB_CLIENTS, the list of connected clients, about once a second, under its own name "MOOSDB". It
// refuses a client whose name is taken or begins with "MOOSDB". One thread, non-blocking sockets, a
// bounded output queue per client: a client that lets its postings pile up is disconnected, while
// the current values it is owed never count against it.
#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ClientOutput.h"
#include "CurrentValues.h"
#include "moos/MOOSMsg.h"

namespace MOOS {

class DbServer {
 public:
  struct Options {
    std::string host = "localhost";
    int port = 9000;  // 0 picks a free port
    std::string community = "#1";
    size_t max_output_bytes = 64u << 20;  // queued unread per client (owed current values apart);
                                          // a client past it is disconnected
    size_t max_value_bytes = 256u << 20;  // the current values of all variables together
    double clients_interval = 1.0;        // seconds between DB_CLIENTS postings
    double greeting_timeout = 10.0;       // seconds a new connection has to introduce itself
    size_t max_clients = 4096;
    bool log_clients = true;  // a line on standard output for every client that comes or goes
  };

  explicit DbServer(Options options);
  ~DbServer();
  DbServer(const DbServer&) = delete;
  DbServer& operator=(const DbServer&) = delete;

  // Opens the listening socket; false with the reason in `error`.
  bool Listen(std::string& error);
  int Port() const { return m_Port; }
  // Serves until Stop is called.
  void Serve();
  // One round: waits at most `max_wait_ms` for something to do, then does it.
  void ServeOnce(int max_wait_ms);
  // Takes an already connected socket as a new client (tests feed it bytes this way).
  void Adopt(int fd);
  // Thread-safe; Serve returns soon after.
  void Stop();

 private:
  struct Client;
  using Clock = std::chrono::steady_clock;

  void AcceptAll();
  void ReadFrom(Client& client);
  bool HandleFrame(Client& client, std::string_view body);
  bool HandleHello(Client& client, const std::string& name, uint32_t version);
  void Deliver(const CMOOSMsg& msg);
  // Makes the frame the variable's current value; a line on standard error when it cannot.
  void KeepCurrent(const std::string& variable, const std::string& frame);
  void Queue(Client& client, const std::string& frame);
  void WriteTo(Client& client);
  void Disconnect(Client& client, const std::string& reason);
  void PublishClientList();
  void Reap();
  int PollTimeoutMs(Clock::time_point now) const;
  Clock::duration ClientListInterval() const;

  Options m_Options;
  int m_ListenFd = -1;
  int m_WakeFd = -1;
  int m_Port = 0;
  std::atomic<bool> m_Stop{false};
  std::vector<std::unique_ptr<Client>> m_Clients;  // in order of connection
  std::unordered_map<std::string, Client*> m_ByName;
  std::unordered_map<std::string, std::vector<Client*>> m_Subscribers;
  CurrentValues m_Values;
  bool m_ReportedValuesFull = false;
  Clock::time_point m_NextClientList;
  Clock::time_point m_ListenPausedUntil;
  bool m_ReportedFull = false;
  std::vector<pollfd> m_PollEntries;
};

}  // namespace MOOS
