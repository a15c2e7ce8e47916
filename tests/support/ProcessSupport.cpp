/*
 * Process-level helpers for the tests: entering a private network namespace, polling waits,
 * reading files and /proc, parsing the launcher's output, and ChildProcess, which forks and execs
 * a program with its output in a log. WaitUntil is the one polling loop; WaitForTcpPort,
 * WaitUntilRenewing and ChildProcess::Wait are built on it. ChildProcess keeps the pid until a
 * waitpid reaps it, then stores the wait status and sets the pid to -1. Running, Wait, ExitCode
 * and Stop all treat a reaped child as finished, and the destructor kills only one still held.
 */
#include "ProcessSupport.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "SocketIo.h"
#include "moos/ListeningSockets.h"

namespace testsupport {

std::string BinPath(const std::string& program) {
  const char* dir = std::getenv("SUITE_BIN_DIR");
  // The default is relative, so it resolves against the current working directory.
  return std::string(dir != nullptr ? dir : "build/bin") + "/" + program;
}

namespace {
bool Fail(std::string* why, const std::string& step) {
  // Reads errno at once, so it has to be called straight after the failing call. It always returns
  // false, so a caller can return its result.
  if (why != nullptr) *why = step + ": " + std::strerror(errno);
  return false;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  // Flushed before the test, so a write refused by the /proc file shows up here rather than when
  // the stream closes.
  file.flush();
  return static_cast<bool>(file);
}

// Threads of this process, from /proc/self/status; 0 when it cannot be read.
int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return 0;
}

// A new user namespace in which this process is root, owning a new network namespace.
bool EnterUserAndNetworkNamespace(std::string* why) {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  // Both in one call: the new user namespace gives the capabilities needed to create the network
  // one without privilege.
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return Fail(why, "unshare");
  // setgroups has to be denied before an unprivileged process may write gid_map. Each map makes
  // the caller's own id root inside, one id wide.
  if (!WriteText("/proc/self/setgroups", "deny") ||
      !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
      !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
    return Fail(why, "user namespace map");
  return true;
}

}  // namespace

bool EnterOwnNetworkNamespace(std::string* why) {
  // unshare moves only the calling thread, so any other threads would stay in the old namespace.
  if (ThreadCount() != 1) {
    if (why != nullptr) *why = "threads are already running";
    return false;
  }
  if (unshare(CLONE_NEWNET) != 0) {
    // EPERM means no privilege for a bare network namespace, so the user-namespace route is tried.
    // Any other error is reported as it is.
    if (errno != EPERM) return Fail(why, "unshare");
    if (!EnterUserAndNetworkNamespace(why)) return false;
  }
  int fd = socketio::openDatagram();
  if (fd < 0) return Fail(why, "socket");
  ifreq request{};
  // Copies at most IFNAMSIZ-1 characters into the zeroed request, so the name stays terminated.
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  // The current flags are read first, so setting UP and RUNNING keeps the others.
  request.ifr_flags |= IFF_UP | IFF_RUNNING;
  up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  // Here Fail only fills *why; the socket still has to be closed before returning.
  if (!up) Fail(why, "loopback up");
  close(fd);
  return up;
}

bool WaitForTcpPort(int port, double timeout_seconds) {
  return WaitUntil([port] { return !MOOS::Net::ListeningInodes(port).empty(); }, timeout_seconds);
}

RefusingPort::RefusingPort() {
  m_Fd = socketio::openStream();
  // On failure the port stays 0.
  if (m_Fd < 0) return;
  const std::optional<socketio::Endpoint> bound =
      socketio::bindTo(m_Fd, socketio::Endpoint::loopback(0));
  // Bound but never listening, so connections are refused, and the port stays held until the
  // destructor closes the descriptor.
  if (bound) m_Port = bound->port();
}

RefusingPort::~RefusingPort() {
  if (m_Fd >= 0) close(m_Fd);
}

bool WaitUntil(const std::function<bool()>& condition, double timeout_seconds) {
  // Converted through double seconds, so a fraction such as 0.25 keeps its precision.
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(timeout_seconds));
  while (true) {
    // The condition comes before the deadline check, so it is tested at least once, even with a
    // zero time-out, and once more after the last sleep.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool WaitUntilRenewing(const std::function<void()>& renew, const std::function<bool()>& condition,
                       double period_seconds, double timeout_seconds) {
  const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(period_seconds));
  // next starts at now, so the first poll renews at once. With a 1 s period, later renewals come
  // at the first poll at or after each period.
  auto next = std::chrono::steady_clock::now();
  return WaitUntil(
      [&] {
        if (std::chrono::steady_clock::now() >= next) {
          renew();
          // The period counts from after renew returns, so a slow renew stretches the interval.
          next = std::chrono::steady_clock::now() + period;
        }
        return condition();
      },
      timeout_seconds);
}

std::string ReadFile(const std::string& path) {
  // A missing file reads as an empty string.
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line))
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
  return lines;
}

int LineIndex(const std::string& text, const std::string& prefix) {
  std::istringstream stream(text);
  std::string line;
  for (int index = 0; std::getline(stream, line); ++index)
    if (line.compare(0, prefix.size(), prefix) == 0) return index;
  return -1;
}

std::vector<std::pair<std::string, pid_t>> LaunchedPrograms(const std::string& launcher_output) {
  std::vector<std::pair<std::string, pid_t>> started;
  // Captures the name and the pid from a line such as "pAntler: started pHullLink (path, pid
  // 123)"; anything may stand before ", pid".
  const std::regex line("pAntler: started (\\S+) \\(.*, pid ([0-9]+)\\)");
  for (std::sregex_iterator it(launcher_output.begin(), launcher_output.end(), line), end;
       it != end; ++it)
    started.emplace_back((*it)[1].str(), static_cast<pid_t>(std::stol((*it)[2].str())));
  return started;
}

pid_t LaunchedPid(const std::string& launcher_output, const std::string& name) {
  for (const auto& [started, pid] : LaunchedPrograms(launcher_output))
    if (started == name) return pid;
  return 0;
}

bool ReadProcessStat(pid_t pid, ProcessStat* stat) {
  const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name in parentheses may hold spaces; the fields after it are plain.
  const size_t close_paren = text.rfind(')');
  // An empty read, as when there is no such process, finds no ')' and gives false.
  if (close_paren == std::string::npos || text.size() < close_paren + 2) return false;
  std::istringstream fields(text.substr(close_paren + 2));
  std::string field;
  long user = 0;
  // Counting starts at 3 because fields 1 and 2 are the pid and the parenthesised name. Field 14
  // is user time and field 15 system time; reading stops after 15.
  for (int index = 3; fields >> field; ++index) {
    if (index == 3) stat->state = field[0];
    if (index == 4) stat->parent = static_cast<pid_t>(std::stol(field));
    if (index == 14) user = std::stol(field);
    if (index == 15) {
      stat->cpu_ticks = user + std::stol(field);
      break;
    }
  }
  return true;
}

std::string ProcessStatusPath(pid_t pid) {
  return "/proc/" + std::to_string(pid) + "/status";
}

unsigned long long SignalMask(const std::string& status_path, const std::string& field) {
  std::ifstream status(status_path);
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size()), nullptr, 16);
  return 0;
}

unsigned long long SignalBit(int signal) {
  // Signal n is bit n-1, as in the /proc masks: SignalBit(1) is 1 and SignalBit(15) is 0x4000.
  return 1ull << (signal - 1);
}

std::string WriteTempFile(const std::string& text, const std::string& suffix) {
  std::string pattern = "/tmp/suite-test-XXXXXX" + suffix;
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  // mkstemps keeps the last suffix.size() characters and replaces the six Xs before them. The file
  // is created empty, then reopened by path for the text.
  int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
  // An empty path means the file could not be made.
  if (fd < 0) return "";
  close(fd);
  std::ofstream(path.data(), std::ios::binary) << text;
  return path.data();
}

std::string MakeTempDir() {
  char pattern[] = "/tmp/suite-dir-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made != nullptr ? made : "";
}

ChildProcess::~ChildProcess() {
  if (m_Pid > 0) {
    kill(m_Pid, SIGKILL);
    // A blocking waitpid after SIGKILL reaps the child, so none is left behind as a zombie.
    waitpid(m_Pid, nullptr, 0);
  }
}

bool ChildProcess::Start(const std::string& path, const std::vector<std::string>& args,
                         const std::string& log_path, const std::string& argv0) {
  m_LogPath = log_path;
  std::vector<std::string> words;
  // Defaults to the part after the last '/'. With no '/', find_last_of gives npos, and npos + 1
  // wraps to 0, the whole path.
  words.push_back(argv0.empty() ? path.substr(path.find_last_of('/') + 1) : argv0);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into `words`, which outlives the fork and so the execv in the child.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Opened in the child, so the parent's descriptors stay as they were; O_TRUNC empties a log
    // left from an earlier run.
    int out =
        open(log_path.empty() ? "/dev/null" : log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      close(out);
    }
    execv(path.c_str(), argv.data());
    // Reached only when execv fails. 127 is the shell's code for a command that cannot be run, and
    // _exit skips the atexit handlers and stream flushes copied from the parent.
    _exit(127);
  }
  m_Pid = pid;
  return true;
}

bool ChildProcess::Running() {
  if (m_Pid <= 0) return false;
  int wait_status = 0;
  // 0 means still running. Any other result ends the record, keeping whatever status waitpid wrote
  // (0 if none).
  if (waitpid(m_Pid, &wait_status, WNOHANG) == 0) return true;
  m_Pid = -1;
  m_ExitStatus = wait_status;
  return false;
}

void ChildProcess::Signal(int signal_number) {
  if (m_Pid > 0) kill(m_Pid, signal_number);
}

bool ChildProcess::Wait(double timeout_seconds, int* status) {
  // Already reaped: the stored status is reported, and the wait succeeds.
  if (m_Pid <= 0) {
    if (status != nullptr) *status = m_ExitStatus;
    return true;
  }
  int wait_status = 0;
  bool done =
      WaitUntil([&] { return waitpid(m_Pid, &wait_status, WNOHANG) == m_Pid; }, timeout_seconds);
  if (done) {
    m_Pid = -1;
    m_ExitStatus = wait_status;
    if (status != nullptr) *status = wait_status;
  }
  return done;
}

int ChildProcess::ExitCode(double timeout_seconds) {
  int status = 0;
  if (!Wait(timeout_seconds, &status)) return -1;
  // A death by signal and a time-out both give -1: killed by SIGTERM gives -1, exit(3) gives 3.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Stop(double grace_seconds) {
  if (m_Pid <= 0) return;
  kill(m_Pid, SIGTERM);
  // If the child did not exit within the grace period, SIGKILL follows, with up to 5 s more to
  // reap it.
  if (!Wait(grace_seconds)) {
    kill(m_Pid, SIGKILL);
    Wait(5.0);
  }
}

}  // namespace testsupport
