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
#include <sstream>
#include <thread>

#include "SocketIo.h"
#include "moos/ListeningSockets.h"

namespace testsupport {

std::string BinPath(const std::string& program) {
  const char* dir = std::getenv("SUITE_BIN_DIR");
  return std::string(dir != nullptr ? dir : "build/bin") + "/" + program;
}

namespace {
bool Fail(std::string* why, const std::string& step) {
  if (why != nullptr) *why = step + ": " + std::strerror(errno);
  return false;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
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
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return Fail(why, "unshare");
  if (!WriteText("/proc/self/setgroups", "deny") ||
      !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
      !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
    return Fail(why, "user namespace map");
  return true;
}

}  // namespace

bool EnterOwnNetworkNamespace(std::string* why) {
  if (ThreadCount() != 1) {
    if (why != nullptr) *why = "threads are already running";
    return false;
  }
  if (unshare(CLONE_NEWNET) != 0) {
    if (errno != EPERM) return Fail(why, "unshare");
    if (!EnterUserAndNetworkNamespace(why)) return false;
  }
  int fd = socketio::openDatagram();
  if (fd < 0) return Fail(why, "socket");
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP | IFF_RUNNING;
  up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  if (!up) Fail(why, "loopback up");
  close(fd);
  return up;
}

bool WaitForTcpPort(int port, double timeout_seconds) {
  return WaitUntil([port] { return !MOOS::Net::ListeningInodes(port).empty(); }, timeout_seconds);
}

RefusingPort::RefusingPort() {
  m_Fd = socketio::openStream();
  if (m_Fd < 0) return;
  const std::optional<socketio::Endpoint> bound =
      socketio::bindTo(m_Fd, socketio::Endpoint::loopback(0));
  if (bound) m_Port = bound->port();
}

RefusingPort::~RefusingPort() {
  if (m_Fd >= 0) close(m_Fd);
}

bool WaitUntil(const std::function<bool()>& condition, double timeout_seconds) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(timeout_seconds));
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

pid_t LaunchedPid(const std::string& launcher_output, const std::string& name) {
  const std::string start = "pAntler: started " + name + " (";
  const size_t line = launcher_output.find(start);
  if (line == std::string::npos) return 0;
  const size_t end = launcher_output.find('\n', line);
  const std::string text =
      launcher_output.substr(line, end == std::string::npos ? end : end - line);
  const size_t pid = text.rfind(", pid ");
  if (pid == std::string::npos) return 0;
  return static_cast<pid_t>(std::atol(text.c_str() + pid + 6));
}

std::string WriteTempFile(const std::string& text, const std::string& suffix) {
  std::string pattern = "/tmp/suite-test-XXXXXX" + suffix;
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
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
    waitpid(m_Pid, nullptr, 0);
  }
}

bool ChildProcess::Start(const std::string& path, const std::vector<std::string>& args,
                         const std::string& log_path, const std::string& argv0) {
  m_LogPath = log_path;
  std::vector<std::string> words;
  words.push_back(argv0.empty() ? path.substr(path.find_last_of('/') + 1) : argv0);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int out =
        open(log_path.empty() ? "/dev/null" : log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      close(out);
    }
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  m_Pid = pid;
  return true;
}

bool ChildProcess::Running() {
  if (m_Pid <= 0) return false;
  int wait_status = 0;
  if (waitpid(m_Pid, &wait_status, WNOHANG) == 0) return true;
  m_Pid = -1;
  m_ExitStatus = wait_status;
  return false;
}

void ChildProcess::Signal(int signal_number) {
  if (m_Pid > 0) kill(m_Pid, signal_number);
}

bool ChildProcess::Wait(double timeout_seconds, int* status) {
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

void ChildProcess::Stop(double grace_seconds) {
  if (m_Pid <= 0) return;
  kill(m_Pid, SIGTERM);
  if (!Wait(grace_seconds)) {
    kill(m_Pid, SIGKILL);
    Wait(5.0);
  }
}

}  // namespace testsupport
