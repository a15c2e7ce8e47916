// pAntler with the real MOOSDB and two test programs: start order, argv[0], the meeting on the
// bus, output files, that no process outlives the launcher, no half start when the server
// cannot take its port, a server started by a wrapper, a launcher that cannot read /proc, and
// what an ended program left running in its process group: ended by the stop, not waited for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "ProcessFixture.h"
#include "moos/ListeningSockets.h"

namespace {

using bustest::kBusPort;
using testsupport::ChildProcess;

constexpr double kPatience = 30.0;  // generous: a loaded 2-core machine

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The folder of the suite's programs.
std::string BinFolder() {
  return std::filesystem::path(testsupport::BinPath("pAntler")).parent_path().string();
}

// Gone: no such process, or a zombie left to a parent that is not the launcher.
bool ProcessGone(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  testsupport::ProcessStat stat;
  return testsupport::ReadProcessStat(pid, &stat) && stat.state == 'Z';
}

class AntlerProcess : public testsupport::ProcessFixture {
 protected:
  // The mission: the launcher's block starts a program it cannot find and the server among
  // two test programs.
  const std::string& WriteMission(const std::string& echo_block) {
    return writeMission(
        "ProcessConfig = ANTLER\n{\n"
        "  MSBetweenLaunches = 50\n"
        "  Run = tAntlerPing @ NewConsole = false ~ tPing\n"
        "  Run = tNoSuchProgram @ NewConsole = false\n"
        "  Run = MOOSDB @ NewConsole = false\n"
        "  Run = tAntlerEcho @ NewConsole = false ~ tEcho\n"
        "}\n"
        "ProcessConfig = tPing\n{\n  AppTick = 10\n  CommsTick = 20\n}\n"
        "ProcessConfig = tEcho\n{\n  AppTick = 10\n  CommsTick = 20\n" +
            echo_block + "}\n",
        "antler.moos", "antler");
  }

  void StartLauncher(const std::string& echo_block) {
    ASSERT_TRUE(startLauncher(launcher_, WriteMission(echo_block)));
    ASSERT_NO_FATAL_FAILURE(AwaitTheThreeStarts());
  }

  // Starts the launcher by a shell command line, its output in launcher.out of the folder.
  bool StartLauncherBy(const std::string& command) {
    return launcher_.Start("/bin/sh", {"-c", command}, folder + "/launcher.out");
  }

  void AwaitTheThreeStarts() {
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::LaunchedPrograms(launcher_.Output()).size() == 3; }, kPatience))
        << launcher_.Output();
    started_ = testsupport::LaunchedPrograms(launcher_.Output());
  }

  // A copy of pAntler in a new folder `name` of the folder, so that what is put beside it is
  // found first; its path.
  std::string LauncherCopyIn(const std::string& name) const {
    const std::string copy_folder = folder + "/" + name;
    std::filesystem::create_directory(copy_folder);
    std::filesystem::copy_file(testsupport::BinPath("pAntler"), copy_folder + "/pAntler");
    return copy_folder + "/pAntler";
  }

  void ExpectTheyMeet() const {
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          return Contains(OutputOf("tPing"), "MET tEcho") &&
                 Contains(OutputOf("tPing"), "APPCAST tEcho") &&
                 Contains(OutputOf("tEcho"), "PING tPing");
        },
        kPatience))
        << OutputOf("tPing") << OutputOf("tEcho") << OutputOf("MOOSDB");
  }

  // SIGTERM to the launcher: it stops every program with SIGTERM and ends with status 0.
  void StopWithSigterm() {
    launcher_.Signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(launcher_.Wait(kPatience, &status)) << launcher_.Output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(testsupport::WaitUntil([&] { return AllGone(); }, kPatience));
    const std::string end = launcher_.Output();
    for (const auto& [name, pid] : started_) {
      EXPECT_TRUE(Contains(end, name + " (pid " + std::to_string(pid) + ") ended by signal 15"))
          << end;
    }
    EXPECT_FALSE(Contains(end, "killing")) << end;
  }

  std::string OutputOf(const std::string& name) const {
    return testsupport::ReadFile(folder + "/" + name + ".log");
  }

  bool AllGone() const {
    for (const auto& [name, pid] : started_) {
      if (!ProcessGone(pid)) return false;
    }
    return true;
  }

  ChildProcess& launcher_ = child();
  std::vector<std::pair<std::string, pid_t>> started_;
};

TEST_F(AntlerProcess, StartsTheProgramsTheyMeetAndSigtermStopsAll) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher(""));
  const std::string start = launcher_.Output();
  // The server first, and the others only once it accepts connections, in file order.
  ASSERT_EQ(started_.at(0).first, "MOOSDB");
  EXPECT_EQ(started_.at(1).first, "tPing");
  EXPECT_EQ(started_.at(2).first, "tEcho");
  EXPECT_LT(start.find("accepts connections on port " + std::to_string(kBusPort)),
            start.find("started tPing"));
  EXPECT_TRUE(Contains(start, "the programs' outputs go to " + folder)) << start;
  EXPECT_TRUE(Contains(start, "cannot start tNoSuchProgram")) << start;

  ASSERT_NO_FATAL_FAILURE(ExpectTheyMeet());
  // argv[0] is the bare program name, the process name the alias.
  EXPECT_TRUE(Contains(OutputOf("tPing"), "ARGV0 tAntlerPing NAME tPing\n"));
  EXPECT_TRUE(Contains(OutputOf("tEcho"), "ARGV0 tAntlerEcho NAME tEcho\n"));
  // The status report is posted, not printed, by default.
  EXPECT_FALSE(Contains(OutputOf("tEcho"), "pings heard"));

  StopWithSigterm();
}

TEST_F(AntlerProcess, AServerThatAWrapperStartsAsItsChildIsTheLaunchersOwn) {
  // "MOOSDB" beside the launcher is a script that runs the real server as its child and waits.
  const std::string launcher_copy = LauncherCopyIn("wrapped");
  const std::string wrapper = folder + "/wrapped/MOOSDB";
  writeFile("wrapped/MOOSDB",
            "#!/bin/sh\n'" + testsupport::BinPath("MOOSDB") + "' \"$@\"\nexit $?\n");
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  WriteMission("");
  ASSERT_TRUE(StartLauncherBy("PATH='" + BinFolder() + "' exec '" + launcher_copy + "' --outdir='" +
                              folder + "' '" + mission + "'"));
  ASSERT_NO_FATAL_FAILURE(AwaitTheThreeStarts());
  const std::string start = launcher_.Output();
  ASSERT_TRUE(Contains(start, "started MOOSDB (" + wrapper + ", pid")) << start;
  EXPECT_LT(start.find("MOOSDB accepts connections on port " + std::to_string(kBusPort)),
            start.find("started tPing"))
      << start;
  ASSERT_NO_FATAL_FAILURE(ExpectTheyMeet());

  StopWithSigterm();
  // The stop reached the wrapper's server too: nothing holds the port any more.
  EXPECT_TRUE(testsupport::WaitUntil([] { return MOOS::Net::ListeningInodes(kBusPort).empty(); },
                                     kPatience));
}

TEST_F(AntlerProcess, WhereProcCannotBeReadTheOthersStartOnceThePortHasAcceptedAWhile) {
  const std::string hide = testsupport::BinPath("tWithoutProc");
  {
    testsupport::ChildProcess probe;
    ASSERT_TRUE(probe.Start(hide, {"/bin/true"}, folder + "/probe.out"));
    if (probe.ExitCode(kPatience) == 77) GTEST_SKIP() << probe.Output();
  }
  // Without /proc the launcher cannot find its own folder either: the programs come from PATH.
  WriteMission("");
  const std::string bin = BinFolder();
  ASSERT_TRUE(StartLauncherBy("PATH='" + bin + "' exec '" + hide + "' '" + bin +
                              "/pAntler' --outdir='" + folder + "' '" + mission + "'"));
  ASSERT_NO_FATAL_FAILURE(AwaitTheThreeStarts());
  const std::string start = launcher_.Output();
  ASSERT_EQ(started_.at(0).first, "MOOSDB");
  // One line says why the others start, before they do.
  const std::string line = "pAntler: MOOSDB (pid " + std::to_string(started_[0].second) +
                           ") runs and port " + std::to_string(kBusPort) +
                           " has accepted connections for 3 s; /proc cannot tell who listens "
                           "there, starting the others all the same\n";
  EXPECT_LT(start.find(line), start.find("started tPing")) << start;
  EXPECT_FALSE(Contains(start, "MOOSDB accepts connections")) << start;
  ASSERT_NO_FATAL_FAILURE(ExpectTheyMeet());

  StopWithSigterm();
}

TEST_F(AntlerProcess, AProgramThatRefusesSigtermIsKilled) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher("  ignore_sigterm = true\n  term_reporting = true\n"));
  ASSERT_TRUE(
      testsupport::WaitUntil([&] { return Contains(OutputOf("tEcho"), "pings heard"); }, kPatience))
      << OutputOf("tEcho");
  ASSERT_TRUE(Contains(OutputOf("tEcho"), "IGNORING SIGTERM"));

  launcher_.Signal(SIGINT);
  ASSERT_TRUE(launcher_.Wait(kPatience)) << launcher_.Output();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return AllGone(); }, kPatience));
  const std::string end = launcher_.Output();
  EXPECT_TRUE(
      Contains(end, "tEcho (pid " + std::to_string(started_.at(2).second) + ") ended by signal 9"))
      << end;
  // The server is stopped last, still with SIGTERM.
  EXPECT_TRUE(Contains(
      end, "MOOSDB (pid " + std::to_string(started_.at(0).second) + ") ended by signal 15"))
      << end;
}

// Started in the background of a script, the launcher inherits SIGINT ignored (and SIGHUP, under
// nohup): both stay ignored, so that a Ctrl-C meant for the foreground does not stop the bench,
// and SIGTERM still stops it. The programs it starts get the default action of every signal.
TEST_F(AntlerProcess, StopSignalsInheritedAsIgnoredStayIgnored) {
  WriteMission("");
  ASSERT_TRUE(StartLauncherBy("trap '' INT HUP; exec '" + testsupport::BinPath("pAntler") +
                              "' --outdir='" + folder + "' '" + mission + "'"));
  ASSERT_NO_FATAL_FAILURE(AwaitTheThreeStarts());
  const unsigned long long inherited =
      testsupport::SignalBit(SIGINT) | testsupport::SignalBit(SIGHUP);
  EXPECT_EQ(testsupport::SignalMask(testsupport::ProcessStatusPath(launcher_.Pid()), "SigIgn:") &
                inherited,
            inherited);
  for (const auto& [name, pid] : started_) {
    EXPECT_EQ(testsupport::SignalMask(testsupport::ProcessStatusPath(pid), "SigIgn:") & inherited,
              0u)
        << name;
  }
  launcher_.Signal(SIGINT);
  launcher_.Signal(SIGHUP);
  StopWithSigterm();
  const std::string end = launcher_.Output();
  EXPECT_TRUE(Contains(end, "signal 15: stopping the programs")) << end;
  EXPECT_FALSE(Contains(end, "signal 2: stopping")) << end;
  EXPECT_FALSE(Contains(end, "signal 1: stopping")) << end;
}

TEST_F(AntlerProcess, AServerThatCannotTakeThePortEndsTheLaunchInOneLine) {
  // Another server answers on the port already: the launcher's own MOOSDB cannot listen there.
  testsupport::LoopbackPeer other;
  ASSERT_TRUE(other.listen(static_cast<uint16_t>(kBusPort)));
  ASSERT_TRUE(startLauncher(launcher_, WriteMission("")));
  int status = 0;
  ASSERT_TRUE(launcher_.Wait(kPatience, &status)) << launcher_.Output();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;

  const std::string output = launcher_.Output();
  started_ = testsupport::LaunchedPrograms(output);
  ASSERT_EQ(started_.size(), 1u) << output;
  ASSERT_EQ(started_[0].first, "MOOSDB");
  // After the server's start, one line tells its end, and nothing else is tried.
  const std::string after = output.substr(output.find('\n', output.find("started MOOSDB")) + 1);
  EXPECT_EQ(after, "pAntler: MOOSDB (pid " + std::to_string(started_[0].second) +
                       ") exited with status 1 before accepting connections on port " +
                       std::to_string(kBusPort) + "; starting nothing more\n");
  EXPECT_TRUE(Contains(OutputOf("MOOSDB"), "cannot listen")) << OutputOf("MOOSDB");
  for (const char* name : {"tPing", "tEcho", "tNoSuchProgram"}) {
    EXPECT_FALSE(Contains(output, name)) << output;
    EXPECT_NE(access((folder + "/" + name + ".log").c_str(), F_OK), 0) << name;
  }
}

TEST_F(AntlerProcess, AServerThatCannotBeFoundEndsTheLaunchInOneLine) {
  // A launcher alone in its folder, with a search path that holds no server either.
  const std::string launcher_copy = LauncherCopyIn("alone");
  WriteMission("");
  ASSERT_TRUE(StartLauncherBy("PATH='" + folder + "/alone' exec '" + launcher_copy +
                              "' --outdir='" + folder + "' '" + mission + "'"));
  int status = 0;
  ASSERT_TRUE(launcher_.Wait(kPatience, &status)) << launcher_.Output();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string output = launcher_.Output();
  EXPECT_TRUE(testsupport::LaunchedPrograms(output).empty()) << output;
  const std::string after = output.substr(output.find("cannot start MOOSDB"));
  EXPECT_EQ(after.substr(after.find('\n') + 1), "pAntler: starting nothing more without MOOSDB\n")
      << output;
  for (const char* name : {"tPing", "tEcho", "tNoSuchProgram"})
    EXPECT_FALSE(Contains(output, name));
}

TEST_F(AntlerProcess, ProgramsDoNotOutliveAKilledLauncher) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher(""));
  launcher_.Signal(SIGKILL);
  ASSERT_TRUE(launcher_.Wait(kPatience));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return AllGone(); }, kPatience));
}

// The launcher runs tLeaver, a script found on PATH that starts a helper in the background and
// exits 0: what it leaves behind runs on in its process group. The helper prints its pid once
// it is ready (its signal dispositions set).
class AntlerLeftovers : public AntlerProcess {
 protected:
  // Starts the launcher on a block of tLeaver after the server (`with_server`) or alone, with
  // `sh -c <helper_script>` as the helper; returns once tLeaver has ended and the helper is ready.
  void StartLeaver(const std::string& helper_script, bool with_server) {
    const std::string scripts = folder + "/scripts";
    std::filesystem::create_directory(scripts);
    writeFile("scripts/tLeaver", "#!/bin/sh\nsh -c '" + helper_script +
                                     "; echo \"HELPER $$\"; exec sleep 300' &\nexit 0\n");
    std::filesystem::permissions(scripts + "/tLeaver", std::filesystem::perms::owner_all);
    writeMission(std::string("ProcessConfig = ANTLER\n{\n") +
                     (with_server ? "  Run = MOOSDB @ NewConsole = false\n" : "") +
                     "  Run = tLeaver @ NewConsole = false\n}\n",
                 "antler.moos", "antler");
    // The launcher finds MOOSDB beside itself and tLeaver on PATH.
    ASSERT_TRUE(StartLauncherBy("PATH='" + scripts + "':\"$PATH\" exec '" + BinFolder() +
                                "/pAntler' --outdir='" + folder + "' '" + mission + "'"));
    std::vector<std::string> said;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          leaver_ = testsupport::LaunchedPid(launcher_.Output(), "tLeaver");
          said = testsupport::LinesStartingWith(OutputOf("tLeaver"), "HELPER ");
          return leaver_ > 0 && !said.empty() &&
                 Contains(launcher_.Output(),
                          "tLeaver (pid " + std::to_string(leaver_) + ") exited with status 0");
        },
        kPatience))
        << launcher_.Output() << OutputOf("tLeaver");
    helper_ = static_cast<pid_t>(std::stol(said[0].substr(std::string("HELPER ").size())));
    ASSERT_FALSE(ProcessGone(helper_));
  }

  void TearDown() override {
    if (helper_ > 0 && !ProcessGone(helper_)) kill(helper_, SIGKILL);
    AntlerProcess::TearDown();
  }

  pid_t leaver_ = 0;
  pid_t helper_ = 0;
};

struct LeftoverCase {
  const char* name;
  int stop_signal;
  const char* helper_script;  // what the helper runs before it says it is ready
  bool refuses_sigterm;
};

void PrintTo(const LeftoverCase& c, std::ostream* out) {
  *out << c.name;
}

class AntlerLeftoverStop : public AntlerLeftovers,
                           public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(AntlerLeftoverStop, TheStopEndsWhatAnEndedProgramLeftInItsGroup) {
  const LeftoverCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartLeaver(c.helper_script, true));
  // The launcher has adopted the helper, so it reaps it once stopped: no zombie left to init
  // keeps the group alive through the grace.
  testsupport::ProcessStat stat;
  ASSERT_TRUE(testsupport::ReadProcessStat(helper_, &stat));
  EXPECT_EQ(stat.parent, launcher_.Pid());
  launcher_.Signal(c.stop_signal);
  int status = 0;
  ASSERT_TRUE(launcher_.Wait(kPatience, &status)) << launcher_.Output();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ProcessGone(helper_); }, kPatience))
      << launcher_.Output();

  // With the programs, before the server: SIGTERM, and SIGKILL once the grace has passed.
  const std::string end = launcher_.Output();
  const size_t told =
      end.find("stopping what tLeaver (pid " + std::to_string(leaver_) + ") left running");
  const size_t server_end =
      end.find("MOOSDB (pid " + std::to_string(testsupport::LaunchedPid(end, "MOOSDB")) +
               ") ended by signal 15");
  ASSERT_NE(told, std::string::npos) << end;
  EXPECT_LT(told, server_end) << end;
  const size_t killing = end.find("killing the programs still running");
  EXPECT_EQ(killing != std::string::npos, c.refuses_sigterm) << end;
  if (c.refuses_sigterm) {
    EXPECT_LT(killing, server_end) << end;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, AntlerLeftoverStop,
    ::testing::Values(LeftoverCase{"SigintTakenHelper", SIGINT, "trap - TERM", false},
                      LeftoverCase{"SigtermRefusingHelper", SIGTERM, "trap \"\" TERM", true}),
    [](const ::testing::TestParamInfo<LeftoverCase>& test) { return test.param.name; });

TEST_F(AntlerLeftovers, WhatAnEndedProgramLeftDoesNotKeepTheLauncherRunning) {
  ASSERT_NO_FATAL_FAILURE(StartLeaver("trap - TERM", false));
  int status = 0;
  ASSERT_TRUE(launcher_.Wait(kPatience, &status)) << launcher_.Output();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(Contains(launcher_.Output(), "every program has ended")) << launcher_.Output();
  // Only a stop cleans up: ending by itself, the launcher leaves the helper be.
  EXPECT_FALSE(ProcessGone(helper_));
}

}  // namespace
