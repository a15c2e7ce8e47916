// Helpers for process tests: start the suite's programs, wait for ports and files, and give a
// test its own network namespace so fixed ports (8001, 9000, ...) never collide.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Path of a program built into the suite's bin folder (SUITE_BIN_DIR, else "build/bin").
std::string BinPath(const std::string& program);

// Moves the calling process into a new network namespace with only the loopback interface, up.
// Call it first in main or in a test's SetUpTestSuite, before any thread starts. False (with the
// reason in *why) when not permitted; the caller then skips or uses free ports.
bool EnterOwnNetworkNamespace(std::string* why = nullptr);

// A TCP port on 127.0.0.1 that is free now.
int FreeTcpPort();
// A UDP port that is free on all interfaces now.
int FreeUdpPort();
// True once something accepts TCP connections on 127.0.0.1:port.
bool WaitForTcpPort(int port, double timeout_seconds);

// Polls `condition` every 20 ms until it holds or the time-out passes.
bool WaitUntil(const std::function<bool()>& condition, double timeout_seconds);

std::string ReadFile(const std::string& path);
// Writes text to a new temporary file with the given suffix and returns its path.
std::string WriteTempFile(const std::string& text, const std::string& suffix = ".moos");
// A new empty temporary folder.
std::string MakeTempDir();

// A child process; killed (SIGKILL) and reaped by the destructor if still running.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `path` with argv[0] = argv0 (the bare program name by default) and the arguments;
  // standard output and error go to `log_path` ("" → /dev/null). False when fork fails.
  bool Start(const std::string& path, const std::vector<std::string>& args,
             const std::string& log_path = "", const std::string& argv0 = "");
  pid_t Pid() const { return m_Pid; }
  bool Running();
  void Signal(int signal_number);
  // Waits for the exit; true when it exited within the time-out (or had already). *status gets
  // the wait status.
  bool Wait(double timeout_seconds, int* status = nullptr);
  // SIGTERM, then SIGKILL after the grace period.
  void Stop(double grace_seconds = 2.0);
  const std::string& LogPath() const { return m_LogPath; }
  std::string Output() const { return ReadFile(m_LogPath); }

 private:
  pid_t m_Pid = -1;
  int m_ExitStatus = 0;  // wait status once reaped
  std::string m_LogPath;
};

}  // namespace testsupport
