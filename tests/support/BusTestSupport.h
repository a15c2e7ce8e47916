// Pieces of the process tests that meet on the bus: a MOOSDB child process, an in-test bus
// client that collects its mail, mission texts, and log-line helpers (ProcessFixture.h puts them
// together into a test fixture).
#pragma once

#include <string>
#include <vector>

#include "OwnNetwork.h"
#include "ProcessSupport.h"
#include "moos/CommClient.h"

namespace bustest {

// A mission text naming the server port and the community, followed by `rest` (global lines
// and blocks of the programs).
std::string Mission(int port, const std::string& rest = "", const std::string& community = "bench");

// A program block: "ProcessConfig = name { AppTick = 20, the lines }".
std::string Block(const std::string& name, const std::vector<std::string>& lines = {});

// The server's port in the bus tests: each test binary has a network namespace of its own
// (OwnNetwork.h), so the fixed and restarted port never meets another test's.
constexpr int kBusPort = 9000;

// The MOOSDB as a child process.
class Server {
 public:
  Server() = default;
  ~Server();  // stops the server and removes its mission file
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Starts MOOSDB on `port` (mission file written for it, once); true once it accepts
  // connections. May be called again after Kill.
  bool Start(int port, const std::string& log_path = "");
  void Kill();
  const std::string& MissionPath() const { return m_Mission; }
  testsupport::ChildProcess& Process() { return m_Process; }

 private:
  std::string m_Mission;
  testsupport::ChildProcess m_Process;
};

// A bus client inside the test process that keeps everything it receives.
class Observer {
 public:
  bool Start(int port, const std::string& name);
  MOOS::CommClient& Client() { return m_Client; }
  // Subscribes and waits until the server has the subscription.
  bool Subscribe(const std::vector<std::string>& variables);
  bool PostText(const std::string& key, const std::string& value, double time = -1);
  bool PostNumber(const std::string& key, double value, double time = -1);
  // Moves newly arrived mail into the mail received so far; returns all of it.
  const std::vector<CMOOSMsg>& Poll();
  std::vector<CMOOSMsg> ReceivedOf(const std::string& key);
  // Waits until `count` messages of `key` have arrived.
  bool WaitForCount(const std::string& key, size_t count, double timeout_seconds);
  // True once a client list of the server (DB_CLIENTS, which the observer must subscribe to)
  // has named every one of `names`.
  bool Listed(const std::vector<std::string>& names);

 private:
  MOOS::CommClient m_Client;
  std::vector<CMOOSMsg> m_Received;
};

// Starts pBusProbe under `name`, with a mission for `port` holding `blocks` and the extra
// arguments; its output goes to a new log file.
bool StartProbe(testsupport::ChildProcess& probe, int port, const std::string& name,
                const std::string& blocks, const std::vector<std::string>& extra = {});

// A plain TCP connection to the server, for feeding it bytes of our choosing.
class RawConnection {
 public:
  ~RawConnection();
  bool Open(int port);
  bool Send(const std::string& bytes);
  // Reads what arrives within the time-out; true when the server closed the connection then.
  bool WaitClosed(double timeout_seconds, std::string* received = nullptr);
  void Close();

 private:
  int m_Fd = -1;
};

// One posting as uWatch prints it: "time source KEY = value", the value with its escapes
// (\n, \t, \\) undone.
struct WatchedPosting {
  double time = 0;
  std::string source;
  std::string key;
  std::string value;
};
// The postings in uWatch's output; other lines are skipped.
std::vector<WatchedPosting> WatchedPostings(const std::string& output);

using testsupport::LineIndex;
using testsupport::LinesStartingWith;
// Waits until the child's log holds a line beginning with `prefix` (at least `count` of them).
bool WaitForLine(testsupport::ChildProcess& child, const std::string& prefix,
                 double timeout_seconds, size_t count = 1);

// A generous time-out for anything that should take well under a second.
constexpr double kPatience = 20.0;

}  // namespace bustest
