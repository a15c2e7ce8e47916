// The launcher's life: start the programs of the ANTLER block, report each start and exit on
// the terminal, and on SIGINT, SIGTERM or SIGHUP stop them all.
//
// Stopping: SIGTERM to every program but the server, up to kGraceSeconds for them to end, SIGKILL
// to those still running; then the same for the server, last, so the programs' final postings
// still reach the bus. A further stop signal kills at once. The launcher ends by itself once
// every program has ended.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "AntlerBlock.h"

namespace antler {

constexpr double kGraceSeconds = 3.0;
constexpr double kServerWaitSeconds = 15.0;

struct SupervisorOptions {
  std::string mission;                    // passed to every program as given
  std::string output_folder = ".";        // where each program's output file goes
  std::string server_host = "localhost";  // where the server listens
  int server_port = 9000;
};

class Supervisor {
 public:
  explicit Supervisor(SupervisorOptions options);

  // Starts the plan's programs and supervises them until they have ended; the exit status of
  // the launcher.
  int Run(const LaunchPlan& plan);

 private:
  struct Child {
    LaunchEntry entry;
    pid_t pid = -1;
    bool running = false;
  };

  // The child's pid, or -1 when it could not be started (reported).
  pid_t Start(const LaunchEntry& entry);
  void WaitForServer(pid_t pid, const std::string& alias);
  // Waits up to `seconds` for a signal; reaps ended children and notes stop signals.
  void WaitForSignal(double seconds);
  // Waits until `done` holds, a further stop signal arrives or the time-out passes; true if done.
  template <typename Done>
  bool WaitUntil(Done done, double seconds, int stop_count);
  void ReapChildren();
  void StopAll();
  void Kill(bool servers);
  void SignalRunning(int signal_number, bool servers);
  bool AnyRunning() const;
  bool AnyRunning(bool servers) const;
  void Say(const std::string& line) const;

  SupervisorOptions m_options;
  std::string m_own_folder;
  sigset_t m_signals;
  std::vector<Child> m_children;
  std::vector<std::string> m_output_names;  // output files opened so far (later uses append)
  int m_stop_count = 0;
  int m_stop_signal = 0;
};

}  // namespace antler
