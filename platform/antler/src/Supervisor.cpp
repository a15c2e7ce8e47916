#include "Supervisor.h"

#include <errno.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "ProgramLocator.h"
#include "ServerReadiness.h"
#include "Spawn.h"
#include "moos/ListeningSockets.h"
#include "moos/StopSignals.h"
#include "moos/TcpSocket.h"

namespace antler {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int kProbeTimeoutMs = 200;

bool PortAccepts(const std::string& host, int port) {
  std::string error;
  const int fd = MOOS::Net::ConnectTcp(host, port, kProbeTimeoutMs, error);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string DescribeEnd(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = strsignal(sig);
    return "ended by signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : "");
  }
  return "ended (wait status " + std::to_string(status) + ")";
}

// Whether the process group `group` has members (EPERM: members the launcher may not signal).
bool GroupHasMembers(pid_t group) {
  return kill(-group, 0) == 0 || errno == EPERM;
}

}  // namespace

Supervisor::Supervisor(SupervisorOptions options)
    : m_options(std::move(options)), m_own_folder(OwnFolder()) {
  sigemptyset(&m_signals);
}

int Supervisor::Run(const LaunchPlan& plan) {
  // The signals are taken synchronously by sigtimedwait; blocked before the first fork. A stop
  // signal inherited as ignored (SIGINT for a script's background job, SIGHUP under nohup)
  // stays ignored and is not waited for. An inherited "ignore" of SIGCHLD would have the
  // children reaped unseen, so it goes back to the default. The programs start with the default
  // action of every signal whatever the launcher's (SpawnProgram).
  m_signals = MOOS::SignalsNotIgnored({SIGINT, SIGTERM, SIGHUP});
  signal(SIGCHLD, SIG_DFL);
  sigaddset(&m_signals, SIGCHLD);
  sigprocmask(SIG_BLOCK, &m_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed terminal pipe must not end the launcher
  // What an ended program leaves running becomes the launcher's child, reaped here once it
  // ends, so that its group empties when it does (a zombie would keep it a member).
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  const std::vector<LaunchEntry> order = LaunchOrder(plan);
  for (size_t i = 0; i < order.size() && m_stop_count == 0; ++i) {
    if (i > 0 && plan.ms_between_launches > 0) {
      WaitUntil([] { return false; }, plan.ms_between_launches / 1000.0, 0);
      if (m_stop_count > 0) break;
    }
    const pid_t pid = Start(order[i]);
    if (!order[i].IsServer()) continue;
    // The others need this server: without it they would reach another bench's, or none.
    if (pid < 0) Say("starting nothing more without " + order[i].alias);
    if (pid < 0 || !WaitForServer(pid, order[i].alias)) {
      StopRunning();
      return 1;
    }
  }

  while (m_stop_count == 0 && AnyRunning()) WaitForSignal(1.0);
  if (m_stop_count > 0) {
    StopAll();
  } else {
    Say("every program has ended");
  }
  return 0;
}

pid_t Supervisor::Start(const LaunchEntry& entry) {
  const char* path_list = getenv("PATH");
  const std::string path = FindProgram(entry.program, m_own_folder, path_list ? path_list : "");
  if (path.empty()) {
    Say("cannot start " + entry.program + ": no such program beside pAntler or on PATH");
    return -1;
  }
  const std::string output = m_options.output_folder + "/" + entry.alias + ".log";
  const bool first_use =
      std::find(m_output_names.begin(), m_output_names.end(), output) == m_output_names.end();
  // Programs take their process name as the second argument; the server has a fixed name and
  // refuses one.
  std::vector<std::string> args = {entry.program, m_options.mission};
  if (!entry.IsServer()) args.push_back(entry.alias);
  const SpawnResult result = SpawnProgram(path, args, output, first_use);
  if (result.pid < 0) {
    Say("cannot start " + entry.program + ": " + result.error);
    return -1;
  }
  if (first_use) m_output_names.push_back(output);
  Child child;
  child.entry = entry;
  child.pid = result.pid;
  child.running = true;
  m_children.push_back(child);
  Say("started " + entry.alias + " (" + path + ", pid " + std::to_string(result.pid) +
      "), output in " + output);
  return result.pid;
}

bool Supervisor::WaitForServer(pid_t pid, const std::string& alias) {
  const auto found = std::find_if(m_children.begin(), m_children.end(),
                                  [pid](const Child& child) { return child.pid == pid; });
  if (found == m_children.end()) return false;
  const size_t server = static_cast<size_t>(found - m_children.begin());
  const auto running = [&] { return m_children[server].running; };
  const std::string& host = m_options.server_host;
  const int port = m_options.server_port;
  const Clock::time_point start = Clock::now();
  ServerReadiness readiness;
  ServerReadiness::Verdict verdict = ServerReadiness::Verdict::kNotYet;
  const auto settled = [&] {
    if (!running()) return true;
    verdict = readiness.Observe(SecondsSince(start), MOOS::Net::FamilyListensOn(pid, port),
                                [&] { return PortAccepts(host, port); });
    return verdict != ServerReadiness::Verdict::kNotYet;
  };
  m_awaited_server = pid;
  if (!WaitUntil(settled, kServerWaitSeconds, 0) && running() && m_stop_count == 0) {
    // A slow server is waited for as long as it runs: starting the others early would leave
    // them retrying against nothing, or against another server on the port.
    Say(alias + " does not accept connections on port " + std::to_string(port) +
        " yet; waiting for it");
    WaitUntil(settled, std::numeric_limits<double>::infinity(), 0);
  }
  m_awaited_server = -1;
  if (!running()) {
    Say(alias + " (pid " + std::to_string(pid) + ") " + m_children[server].end +
        " before accepting connections on port " + std::to_string(port) +
        "; starting nothing more");
    return false;
  }
  if (m_stop_count > 0) return true;
  if (verdict == ServerReadiness::Verdict::kServingUnconfirmed) {
    Say(alias + " (pid " + std::to_string(pid) + ") runs and port " + std::to_string(port) +
        " has accepted connections for " +
        std::to_string(static_cast<int>(ServerReadiness::kUnconfirmedSeconds)) +
        " s; /proc cannot tell who listens there, starting the others all the same");
  } else {
    Say(alias + " accepts connections on port " + std::to_string(port));
  }
  return true;
}

template <typename Done>
bool Supervisor::WaitUntil(Done done, double seconds, int stop_count) {
  const Clock::time_point start = Clock::now();
  while (!done()) {
    if (m_stop_count > stop_count) return false;
    const double left = seconds - SecondsSince(start);
    if (left <= 0) return false;
    WaitForSignal(std::min(left, 0.05));
  }
  return true;
}

void Supervisor::WaitForSignal(double seconds) {
  timespec timeout;
  timeout.tv_sec = static_cast<time_t>(seconds);
  timeout.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  siginfo_t info;
  const int sig = sigtimedwait(&m_signals, &info, &timeout);
  if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP) {
    ++m_stop_count;
    m_stop_signal = sig;
  }
  ReapChildren();  // also after a time-out: SIGCHLDs coalesce
}

void Supervisor::ReapChildren() {
  int status = 0;
  pid_t pid;
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
    for (Child& child : m_children) {
      if (child.pid != pid || !child.running) continue;
      child.running = false;
      child.end = DescribeEnd(status);
      // The awaited server's end is told by WaitForServer, with what it means.
      if (pid != m_awaited_server)
        Say(child.entry.alias + " (pid " + std::to_string(pid) + ") " + child.end);
    }
  }
  // An ended program's group id is reserved only while it has members, so each is looked at as
  // soon as its leader is reaped and at every wake-up after.
  for (Child& child : m_children) {
    if (!child.running && child.group_has_members)
      child.group_has_members = GroupHasMembers(child.pid);
  }
}

void Supervisor::StopAll() {
  Say("signal " + std::to_string(m_stop_signal) + ": stopping the programs");
  StopRunning();
}

void Supervisor::StopRunning() {
  const int stop_count = m_stop_count;
  // Programs first, then the server; a further stop signal kills both groups at once.
  for (const bool servers : {false, true}) {
    if (m_stop_count == stop_count) {
      TellLeftBehind(servers);
      SignalRemaining(SIGTERM, servers);
      WaitUntil([&] { return !AnyRemaining(servers); }, kGraceSeconds, stop_count);
    }
    if (AnyRemaining(servers) || m_stop_count > stop_count) Kill(servers);
  }
}

void Supervisor::Kill(bool servers) {
  if (!AnyRemaining(servers)) return;
  Say(std::string("killing the ") + (servers ? "server" : "programs") + " still running");
  SignalRemaining(SIGKILL, servers);
  // SIGKILL cannot be refused; the wait is bounded only against a process stuck in the kernel.
  const Clock::time_point start = Clock::now();
  while (AnyRemaining(servers) && SecondsSince(start) < kGraceSeconds) WaitForSignal(0.05);
}

void Supervisor::TellLeftBehind(bool servers) {
  for (const Child& child : m_children) {
    if (child.running || !Remains(child) || child.entry.IsServer() != servers) continue;
    Say("stopping what " + child.entry.alias + " (pid " + std::to_string(child.pid) +
        ") left running in its process group");
  }
}

void Supervisor::SignalRemaining(int signal_number, bool servers) {
  // To the child's process group, so the processes a wrapper started end with it. The group is
  // the child's own while it is unreaped; kill the child alone should it not lead one. An ended
  // child's group keeps its id while it has members, so it is signalled until seen empty.
  for (Child& child : m_children) {
    if (!Remains(child) || child.entry.IsServer() != servers) continue;
    if (kill(-child.pid, signal_number) == 0) continue;
    if (child.running) {
      kill(child.pid, signal_number);
    } else if (errno == ESRCH) {
      child.group_has_members = false;
    }
  }
}

bool Supervisor::AnyRunning() const {
  return std::any_of(m_children.begin(), m_children.end(),
                     [](const Child& child) { return child.running; });
}

bool Supervisor::AnyRemaining(bool servers) const {
  return std::any_of(m_children.begin(), m_children.end(), [&](const Child& child) {
    return Remains(child) && child.entry.IsServer() == servers;
  });
}

bool Supervisor::Remains(const Child& child) {
  return child.running || child.group_has_members;
}

void Supervisor::Say(const std::string& line) const {
  std::fputs(("pAntler: " + line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace antler
