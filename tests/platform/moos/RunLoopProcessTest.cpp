// CMOOSApp::Run in a real program (pBusProbe) against the real MOOSDB: start-up order, mission
// file handling, postings made while disconnected, steps without the bus, stop signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>

#include "ProcessFixture.h"

namespace {

using bustest::Block;
using bustest::kBusPort;
using bustest::kPatience;
using bustest::LineIndex;
using bustest::LinesStartingWith;
using testsupport::ChildProcess;
using testsupport::SignalBit;
using testsupport::SignalMask;

TEST(RunLoop, AnEmptyMissionNameMeansDefaultsOnPort9000) {
  REQUIRE_OWN_NETWORK();
  ChildProcess server, probe;
  ASSERT_TRUE(server.Start(testsupport::BinPath("MOOSDB"), {}));
  ASSERT_TRUE(testsupport::WaitForTcpPort(9000, kPatience));
  ASSERT_TRUE(probe.Start(testsupport::BinPath("pBusProbe"), {"", "pDefaults"},
                          testsupport::WriteTempFile("", ".log")));
  ASSERT_TRUE(bustest::WaitForLine(probe, "FIRST_ITERATE", kPatience)) << probe.Output();
  std::string log = probe.Output();
  EXPECT_LT(LineIndex(log, "CONNECT 1"), LineIndex(log, "STARTUP"));
}

TEST(RunLoop, AnUnreadableMissionEndsRunBeforeStartUp) {
  ChildProcess probe;
  ASSERT_TRUE(probe.Start(testsupport::BinPath("pBusProbe"), {"/nonexistent/dir/m.moos", "pX"},
                          testsupport::WriteTempFile("", ".log")));
  EXPECT_EQ(probe.ExitCode(kPatience), 2);
  std::string log = probe.Output();
  EXPECT_NE(log.find("cannot read the mission file \"/nonexistent/dir/m.moos\""), std::string::npos)
      << log;
  EXPECT_EQ(LineIndex(log, "STARTUP"), -1);
  EXPECT_NE(LineIndex(log, "RUN_RETURNED"), -1);
}

using RunLoopWithServer = testsupport::ProcessFixture;

TEST_F(RunLoopWithServer, StartUpFalseEndsRunBeforeAnyStep) {
  ASSERT_TRUE(server.Start(kBusPort));
  ChildProcess probe;
  ASSERT_TRUE(
      bustest::StartProbe(probe, kBusPort, "pFail", Block("pFail", {"fail_startup = true"})));
  EXPECT_EQ(probe.ExitCode(kPatience), 2);
  std::string log = probe.Output();
  EXPECT_NE(LineIndex(log, "CONNECT 1"), -1) << log;
  EXPECT_NE(LineIndex(log, "STARTUP"), -1);
  EXPECT_EQ(LineIndex(log, "FIRST_ITERATE"), -1);
  EXPECT_NE(LineIndex(log, "RUN_RETURNED"), -1);
}

TEST_F(RunLoopWithServer, PostingsMadeWhileDisconnectedAreSentOnConnect) {
  ChildProcess probe;
  ASSERT_TRUE(
      bustest::StartProbe(probe, kBusPort, "pEarly",
                          Block("pEarly", {"subscribe = EARLY", "startup_post = EARLY=queued"}),
                          {"--moos_connect_timeout=0.2"}));
  ASSERT_TRUE(bustest::WaitForLine(probe, "STARTUP", kPatience));
  EXPECT_NE(probe.Output().find("no MOOSDB at localhost:" + std::to_string(kBusPort) + " yet"),
            std::string::npos)
      << probe.Output();
  ASSERT_TRUE(server.Start(kBusPort));
  ASSERT_TRUE(bustest::WaitForLine(probe, "CONNECT 1", kPatience)) << probe.Output();
  // Subscriptions are restored before the queued postings go out: the probe hears its own.
  ASSERT_TRUE(bustest::WaitForLine(probe, "MAIL EARLY ", kPatience)) << probe.Output();
  EXPECT_NE(probe.Output().find(" pEarly queued"), std::string::npos);
  // Iterate runs only while connected.
  ASSERT_TRUE(bustest::WaitForLine(probe, "FIRST_ITERATE", kPatience));
  std::string log = probe.Output();
  EXPECT_GT(LineIndex(log, "FIRST_ITERATE"), LineIndex(log, "CONNECT 1"));
}

TEST_F(RunLoopWithServer, WithIterateWithoutCommsTheStepsGoOnWithoutTheBus) {
  const std::string block = Block("pAlone", {"iterate_without_comms = true"});
  // Before any connection: no server at all.
  ChildProcess alone;
  ASSERT_TRUE(bustest::StartProbe(alone, kBusPort, "pAlone", block, {"--moos_connect_timeout=0"}));
  ASSERT_TRUE(bustest::WaitForLine(alone, "ITERATE_DISCONNECTED", kPatience)) << alone.Output();
  EXPECT_EQ(LineIndex(alone.Output(), "CONNECT"), -1) << alone.Output();
  alone.Stop();

  // During an outage: the server is killed under a connected probe.
  ASSERT_TRUE(server.Start(kBusPort));
  ChildProcess probe;
  ASSERT_TRUE(bustest::StartProbe(probe, kBusPort, "pAlone", block));
  ASSERT_TRUE(bustest::WaitForLine(probe, "READY", kPatience)) << probe.Output();
  ASSERT_TRUE(bustest::WaitForLine(probe, "FIRST_ITERATE", kPatience)) << probe.Output();
  server.Kill();
  ASSERT_TRUE(bustest::WaitForLine(probe, "ITERATE_DISCONNECTED", kPatience)) << probe.Output();
}

TEST_F(RunLoopWithServer, CommandLineSwitchesOverrideTheMission) {
  ASSERT_TRUE(server.Start(kBusPort));
  ChildProcess probe;
  // The mission names a port where nothing listens; the switch names the real one.
  testsupport::RefusingPort nothing;
  ASSERT_TRUE(bustest::StartProbe(
      probe, nothing.Port(), "pSwitched", "",
      {"--moos_port=" + std::to_string(kBusPort), "--moos_app_tick=50", "--moos_unknown=1"}));
  ASSERT_TRUE(bustest::WaitForLine(probe, "FIRST_ITERATE", kPatience)) << probe.Output();
  EXPECT_LT(LineIndex(probe.Output(), "CONNECT 1"), LineIndex(probe.Output(), "STARTUP"));
}

// Whether the process's main thread holds SIGINT and SIGTERM back. (While it waits for them in
// the run loop's tick wait, the kernel lets them through for the wait.)
bool HoldsStopSignals(pid_t pid) {
  const unsigned long long stop = SignalBit(SIGINT) | SignalBit(SIGTERM);
  return (SignalMask(testsupport::ProcessStatusPath(pid), "SigBlk:") & stop) == stop;
}

// The signals that any thread of the process holds back.
unsigned long long HeldByAnyThread(pid_t pid) {
  unsigned long long held = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks))
    held |= SignalMask(task.path().string() + "/status", "SigBlk:");
  return held;
}

TEST_F(RunLoopWithServer, WithStopOnSignalAStopSignalEndsTheRunLoopSoTheProgramCanStopInOrder) {
  ASSERT_TRUE(server.Start(kBusPort));
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    ChildProcess probe;
    ASSERT_TRUE(bustest::StartProbe(probe, kBusPort, "pStopper", "", {"--stop_on_signal"}));
    ASSERT_TRUE(bustest::WaitForLine(probe, "FIRST_ITERATE", kPatience)) << probe.Output();
    probe.Signal(signal);
    EXPECT_EQ(probe.ExitCode(kPatience), 2) << probe.Output();
    const std::string log = probe.Output();
    EXPECT_NE(LineIndex(log, "STOP_SIGNAL " + std::to_string(signal)), -1) << log;
    EXPECT_NE(LineIndex(log, "RUN_RETURNED"), -1) << log;
  }
  // Without it, the signal ends the process at once, as before.
  ChildProcess plain;
  ASSERT_TRUE(bustest::StartProbe(plain, kBusPort, "pPlain", ""));
  ASSERT_TRUE(bustest::WaitForLine(plain, "FIRST_ITERATE", kPatience)) << plain.Output();
  plain.Signal(SIGTERM);
  int status = 0;
  ASSERT_TRUE(plain.Wait(kPatience, &status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(LineIndex(plain.Output(), "RUN_RETURNED"), -1);
}

TEST_F(RunLoopWithServer, WithStopOnSignalAStopSignalDuringTheFirstConnectionWaitEndsRunAtOnce) {
  testsupport::RefusingPort nothing;  // the wait would last a minute
  ChildProcess probe;
  ASSERT_TRUE(bustest::StartProbe(probe, nothing.Port(), "pWaiting", "",
                                  {"--moos_connect_timeout=60", "--stop_on_signal"}));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return HoldsStopSignals(probe.Pid()); }, kPatience));
  probe.Signal(SIGTERM);
  EXPECT_EQ(probe.ExitCode(kPatience), 2) << probe.Output();
  const std::string log = probe.Output();
  EXPECT_EQ(LineIndex(log, "STARTUP"), -1) << log;
  EXPECT_NE(LineIndex(log, "STOP_SIGNAL 15"), -1) << log;
}

// A script's background job inherits SIGINT ignored, so that a Ctrl-C meant for the foreground
// does not end it: the run loop leaves it ignored and is still stopped by SIGTERM.
TEST_F(RunLoopWithServer, WithStopOnSignalAStopSignalInheritedAsIgnoredStaysIgnored) {
  // Not the default port: the probe finds the server only through its mission.
  const int port = kBusPort + 1;
  ASSERT_TRUE(server.Start(port));
  ChildProcess probe;
  const std::string probeMission = testsupport::WriteTempFile(bustest::Mission(port, ""));
  ASSERT_TRUE(
      probe.Start("/bin/sh",
                  {"-c", "trap '' INT; exec \"$0\" \"$@\"", testsupport::BinPath("pBusProbe"),
                   probeMission, "pBackground", "--stop_on_signal"},
                  testsupport::WriteTempFile("", ".log")));
  ASSERT_TRUE(bustest::WaitForLine(probe, "FIRST_ITERATE", kPatience)) << probe.Output();
  EXPECT_NE(SignalMask(testsupport::ProcessStatusPath(probe.Pid()), "SigIgn:") & SignalBit(SIGINT),
            0u)
      << "SIGINT stays ignored";
  EXPECT_EQ(HeldByAnyThread(probe.Pid()) & SignalBit(SIGINT), 0u) << "no thread holds SIGINT back";
  probe.Signal(SIGINT);
  probe.Signal(SIGTERM);
  EXPECT_EQ(probe.ExitCode(kPatience), 2) << probe.Output();
  const std::string log = probe.Output();
  EXPECT_NE(LineIndex(log, "STOP_SIGNAL 15"), -1) << log;
  EXPECT_EQ(LineIndex(log, "STOP_SIGNAL 2"), -1) << log;
}

}  // namespace
