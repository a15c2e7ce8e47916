#include "ProcessSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace testsupport {

std::string BinPath(const std::string& program) {
  const char* dir = std::getenv("SUITE_BIN_DIR");
  return std::string(dir != nullptr ? dir : "build/bin") + "/" + program;
}

bool EnterOwnNetworkNamespace(std::string* why) {
  if (unshare(CLONE_NEWNET) != 0) {
    if (why != nullptr) *why = std::string("unshare: ") + std::strerror(errno);
    return false;
  }
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    if (why != nullptr) *why = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP | IFF_RUNNING;
  up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  if (!up && why != nullptr) *why = std::string("loopback up: ") + std::strerror(errno);
  close(fd);
  return up;
}

namespace {
// A port the system hands out for a socket of `type` bound to `address` now.
int FreePort(int type, in_addr_t address_value) {
  int fd = socket(AF_INET, type, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(address_value);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}
}  // namespace

int FreeTcpPort() {
  return FreePort(SOCK_STREAM, INADDR_LOOPBACK);
}

int FreeUdpPort() {
  return FreePort(SOCK_DGRAM, INADDR_ANY);
}

bool WaitForTcpPort(int port, double timeout_seconds) {
  return WaitUntil(
      [port] {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        close(fd);
        return ok;
      },
      timeout_seconds);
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
