// Helpers for process tests: start the suite's programs, wait for listeners and files, and give
// a test binary its own network namespace so fixed ports (8001, 9000, ...) never collide.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Path of a program built into the suite's bin folder (SUITE_BIN_DIR, else "build/bin").
std::string BinPath(const std::string& program);

// Moves the calling process into a new network namespace with only the loopback interface, up:
// as root directly, otherwise inside a new user namespace where the system allows one. Only
// while the process has a single thread (a namespace entered later would hold only the calling
// thread). False, with the reason in *why, when it cannot. Test binaries get this through
// OwnNetwork.h rather than calling it.
bool EnterOwnNetworkNamespace(std::string* why = nullptr);

// True once a TCP socket listens on `port` (any local address) in this network namespace. It
// looks at the system's socket table and never connects, so the listener sees no stray client.
bool WaitForTcpPort(int port, double timeout_seconds);

// A TCP port on 127.0.0.1 where nothing listens, held for the object's life: the socket is bound
// but not listening, so connections to it are refused and no other socket can take the port.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int Port() const { return m_Port; }

 private:
  int m_Fd = -1;
  int m_Port = 0;
};

// Polls `condition` every 20 ms until it holds or the time-out passes.
bool WaitUntil(const std::function<bool()>& condition, double timeout_seconds);
// The same, doing `renew` at once and again every `period_seconds` while it waits: for a
// posting that a subscriber not yet registered would miss (the bus keeps no history).
bool WaitUntilRenewing(const std::function<void()>& renew, const std::function<bool()>& condition,
                       double period_seconds, double timeout_seconds);

std::string ReadFile(const std::string& path);
// Lines of `text` that begin with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix);
// Index of the first line beginning with `prefix`, or -1.
int LineIndex(const std::string& text, const std::string& prefix);
// Writes text to a new temporary file with the given suffix and returns its path.
std::string WriteTempFile(const std::string& text, const std::string& suffix = ".moos");
// A new empty temporary folder.
std::string MakeTempDir();

// The programs the launcher pAntler reports as started in its output (its lines
// "pAntler: started name (path, pid N)"), as (process name, pid), in order.
std::vector<std::pair<std::string, pid_t>> LaunchedPrograms(const std::string& launcher_output);
// The pid that the launcher reports for the first program it started under the process name
// `name`, or 0.
pid_t LaunchedPid(const std::string& launcher_output, const std::string& name);

// What /proc/<pid>/stat tells of a process.
struct ProcessStat {
  char state = 0;  // 'R', 'S', 'Z', ...
  pid_t parent = 0;
  long cpu_ticks = 0;  // CPU time used, user and system, in clock ticks
};
// False when there is no such process (or its stat cannot be read).
bool ReadProcessStat(pid_t pid, ProcessStat* stat);

// The status file of a process, /proc/<pid>/status.
std::string ProcessStatusPath(pid_t pid);
// A signal set of a status file ("SigIgn:" the process's ignored signals, "SigBlk:" the
// thread's blocked ones), as a mask of SignalBit; 0 when unread.
unsigned long long SignalMask(const std::string& status_path, const std::string& field);
unsigned long long SignalBit(int signal);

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
  // Waits for the exit; the exit status, or -1 when it did not exit normally within the
  // time-out.
  int ExitCode(double timeout_seconds);
  // SIGTERM, then SIGKILL after the grace period.
  void Stop(double grace_seconds = 2.0);
  std::string Output() const { return ReadFile(m_LogPath); }

 private:
  pid_t m_Pid = -1;
  int m_ExitStatus = 0;  // wait status once reaped
  std::string m_LogPath;
};

}  // namespace testsupport
