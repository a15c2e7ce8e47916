// The launcher's life: start the programs of the ANTLER block, report each start and exit on
// the terminal, and on SIGINT, SIGTERM or SIGHUP stop them all.
//
// The server (MOOSDB) starts first; the others only once it listens on the server port itself,
// or a process it started does (a wrapper's server); see ServerReadiness.h for where /proc cannot
// tell. Should it end before (the port taken by another server, say), the launcher starts
// nothing more and ends with status 1.
//
// Stopping: SIGTERM to every program but the server, up to kGraceSeconds for them to end, SIGKILL
// to those still running; then the same for the server, last, so the programs' final postings
// still reach the bus. Each signal goes to the program's process group, so what a program
// started ends with it; that holds for a program that has already ended too: what it left
// running in its group (a helper started in the background) gets the same SIGTERM and, should
// it still run after the grace, SIGKILL. A further stop signal kills at once. The launcher ends
// by itself once every program has ended, even while what they left runs on: only a stop ends
// that. The launcher adopts what its programs leave behind (a child subreaper) and reaps it, so
// a stopped helper leaves its group at once rather than lingering as a zombie.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "AntlerBlock.h"

namespace antler {

constexpr double kGraceSeconds = 3.0;
// How long the launcher waits quietly for its server; after that it says so once and waits on.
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
    // Its process group (the id is its pid) had members at the last look. Once it has ended,
    // the id stays that group's only while members remain; a group seen empty is never
    // signalled again, as the kernel may hand the id out anew.
    bool group_has_members = true;
    std::string end;  // how it ended, once it has
  };

  // The child's pid, or -1 when it could not be started (reported).
  pid_t Start(const LaunchEntry& entry);
  // Waits until the server child serves (ServerReadiness), saying so once kServerWaitSeconds
  // have passed without it. False when the server ended first (told in one line): the launcher
  // then starts nothing more.
  bool WaitForServer(pid_t pid, const std::string& alias);
  // Waits up to `seconds` for a signal; reaps ended children and notes stop signals.
  void WaitForSignal(double seconds);
  // Waits until `done` holds, a further stop signal arrives or the time-out passes; true if done.
  template <typename Done>
  bool WaitUntil(Done done, double seconds, int stop_count);
  // Reaps ended children (the programs and what the launcher adopted) and looks whether the
  // groups of ended programs still have members.
  void ReapChildren();
  // On a stop signal: says so and stops the programs.
  void StopAll();
  // The programs first, then the server, each group with SIGTERM, then SIGKILL after the grace;
  // the groups of ended programs that still have members too.
  void StopRunning();
  void Kill(bool servers);
  // Tells, for each ended program (or server) whose group still has members, that they are
  // being stopped.
  void TellLeftBehind(bool servers);
  void SignalRemaining(int signal_number, bool servers);
  // Whether a program still runs.
  bool AnyRunning() const;
  // Whether a program (or the server) runs or an ended one's group still has members.
  bool AnyRemaining(bool servers) const;
  static bool Remains(const Child& child);
  void Say(const std::string& line) const;

  SupervisorOptions m_options;
  std::string m_own_folder;
  sigset_t m_signals;
  std::vector<Child> m_children;
  std::vector<std::string> m_output_names;  // output files opened so far (later uses append)
  int m_stop_count = 0;
  int m_stop_signal = 0;
  pid_t m_awaited_server = -1;  // the server being waited for, whose end WaitForServer tells
};

}  // namespace antler
