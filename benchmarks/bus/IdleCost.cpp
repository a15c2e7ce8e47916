/*
 * Spawns idle application processes against the bus server and measures the processor time they
 * use at each tick rate. MeasureIdleCost runs MeasureAt once per rate in options.ticks, stopping
 * at the first failure. Each run starts options.clients processes of every program, waits until
 * the server's DB_CLIENTS list names all of them, lets start-up settle, then reads per-thread CPU
 * time from /proc before and after a sleep of options.seconds. The processes are sent SIGTERM and
 * reaped before the per-program lines are printed, so they do not compete with the next run.
 */
#include "IdleCost.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "moos/CommClient.h"

// Declared here so that posix_spawn can hand this process's environment to each child.
extern char** environ;

namespace busbench {
namespace {

using Clock = std::chrono::steady_clock;

// Processor time of one thread in nanoseconds: the first figure of its schedstat.
double ThreadCpuNs(const std::string& path) {
  // When the file cannot be opened or read, for example because the thread has exited, the stream
  // fails and the result stays 0.
  std::ifstream file(path);
  double ns = 0;
  file >> ns;
  return ns;
}

// Processor time of a process, split into its main thread and all the others.
struct Cpu {
  double main_ns = 0;
  double others_ns = 0;
};

// Walks /proc/PID/task; the task whose id equals the pid is the main thread, and every other task
// adds to others_ns. If the process is gone, opendir fails and both totals stay 0.
Cpu ProcessCpu(pid_t pid) {
  Cpu cpu;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = opendir(tasks.c_str());
  if (folder == nullptr) return cpu;
  while (dirent* entry = readdir(folder)) {
    // Skips the "." and ".." entries.
    if (entry->d_name[0] == '.') continue;
    double ns = ThreadCpuNs(tasks + "/" + entry->d_name + "/schedstat");
    (std::to_string(pid) == entry->d_name ? cpu.main_ns : cpu.others_ns) += ns;
  }
  closedir(folder);
  return cpu;
}

// Returns the 1, 5 and 15 minute load averages as read, joined by spaces.
std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

struct Client {
  std::string program;
  std::string name;
  pid_t pid = -1;
  Cpu start;
  Cpu end;
};

// The child's stdout and stderr are opened on /dev/null so its output stays out of the results.
// posix_spawn does not search PATH, so the program must be a path. The result is -1 when the spawn
// fails.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// True once DB_CLIENTS names every client.
bool WaitForClients(int port, const std::vector<Client>& clients) {
  MOOS::CommClient watcher;
  watcher.Register("DB_CLIENTS");
  if (!watcher.Start("localhost", port, "bIdleWatcher", 10, nullptr)) return false;
  auto give_up = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < give_up) {
    if (!watcher.WaitForMail(1.0)) continue;
    MOOSMSG_LIST mail;
    watcher.Fetch(mail);
    for (const CMOOSMsg& msg : mail) {
      // Wrapping the list in commas makes each name match only a whole entry, so "bIdle0_1" is not
      // found inside "bIdle0_10".
      std::string list = "," + msg.GetString() + ",";
      bool all = std::all_of(clients.begin(), clients.end(), [&](const Client& client) {
        return list.find("," + client.name + ",") != std::string::npos;
      });
      if (all) return true;
    }
  }
  return false;
}

// Every signal is sent before any wait, so the processes shut down side by side. Clients whose
// spawn failed (pid -1) are skipped.
void StopAll(std::vector<Client>& clients) {
  for (Client& client : clients)
    if (client.pid > 0) kill(client.pid, SIGTERM);
  for (Client& client : clients)
    if (client.pid > 0) waitpid(client.pid, nullptr, 0);
}

bool MeasureAt(const IdleCostOptions& options, double hz) {
  std::vector<Client> clients;
  char tick[32];
  // %g prints "4" and "100" rather than "4.000000".
  std::snprintf(tick, sizeof(tick), "%g", hz);
  for (size_t p = 0; p < options.programs.size(); ++p) {
    for (int i = 0; i < options.clients; ++i) {
      Client client;
      client.program = options.programs[p];
      // Names join the program index and the client index, e.g. bIdle1_3, so every client in a run
      // has a distinct name.
      client.name = "bIdle" + std::to_string(p) + "_" + std::to_string(i);
      client.pid = Spawn(
          client.program,
          {client.name, "--moos_host=localhost", "--moos_port=" + std::to_string(options.port),
           std::string("--moos_app_tick=") + tick, std::string("--moos_comms_tick=") + tick});
      clients.push_back(client);
    }
  }
  bool started = std::all_of(clients.begin(), clients.end(),
                             [](const Client& client) { return client.pid > 0; });
  // Clients that did start are still stopped when another spawn failed or the 30 s wait ran out.
  if (!started || !WaitForClients(options.port, clients)) {
    StopAll(clients);
    std::fprintf(stderr, "bus_bench: the idle clients did not all connect\n");
    return false;
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));  // past start-up
  const std::string load_before = LoadAverage();
  auto start = Clock::now();
  for (Client& client : clients) client.start = ProcessCpu(client.pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
  for (Client& client : clients) client.end = ProcessCpu(client.pid);
  // The wall span runs from just before the first sample to just after the last one.
  const double wall_ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  StopAll(clients);

  for (const std::string& program : options.programs) {
    std::vector<double> percents;
    double main_sum = 0, others_sum = 0;
    for (const Client& client : clients) {
      if (client.program != program) continue;
      double main = client.end.main_ns - client.start.main_ns;
      double others = client.end.others_ns - client.start.others_ns;
      // Percent of one core: 20 ms of processor time over 10 s of wall time gives 0.2 %.
      percents.push_back(100.0 * (main + others) / wall_ns);
      main_sum += 100.0 * main / wall_ns;
      others_sum += 100.0 * others / wall_ns;
    }
    std::sort(percents.begin(), percents.end());
    // The mean of the per-client percents, which is the sum of both thread groups divided by the
    // client count.
    double mean = (main_sum + others_sum) / percents.size();
    std::printf(
        "idle, %zu clients at %5g Hz: %.3f %% of a core per client (min %.3f, max %.3f; "
        "application thread %.3f, other threads %.3f) over %.0f s, load %s; %s\n",
        percents.size(), hz, mean, percents.front(), percents.back(), main_sum / percents.size(),
        others_sum / percents.size(), wall_ns * 1e-9, load_before.c_str(), program.c_str());
  }
  return true;
}

}  // namespace

bool MeasureIdleCost(const IdleCostOptions& options) {
  for (double hz : options.ticks)
    if (!MeasureAt(options, hz)) return false;
  return true;
}

}  // namespace busbench
