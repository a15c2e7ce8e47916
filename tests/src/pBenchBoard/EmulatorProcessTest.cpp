// pBenchBoard as a process, in the binary's own network namespace (port 8001 is fixed).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "ProcessFixture.h"
#include "SocketIo.h"

namespace {

constexpr int kBoardPort = 8001;
constexpr double kPatience = 30.0;
constexpr int kPatienceMs = 30000;

class EmulatorProcess : public testsupport::ProcessFixture {
 protected:
  void SetUpProcesses() override {
    // No bus: the emulator starts without one after the connect time-out.
    writeMission("ProcessConfig = pBenchBoard\n{\n  AppTick = 10\n}\n");
  }

  // The second argument names the process, so the platform switch comes third.
  bool startEmulator(testsupport::ChildProcess& emulator, const std::string& log) {
    return emulator.Start(testsupport::BinPath("pBenchBoard"),
                          {mission, "pBenchBoard", "--moos_connect_timeout=0"}, log);
  }
};

TEST_F(EmulatorProcess, LiveListenerOnTheBoardPortEndsItWithStatus255) {
  std::string failure;
  const int listener =
      socketio::openListener(socketio::Endpoint::loopback(kBoardPort), 1, &failure);
  ASSERT_GE(listener, 0) << failure;

  testsupport::ChildProcess emulator;
  const std::string log = inFolder("pBenchBoard.log");
  ASSERT_TRUE(startEmulator(emulator, log));
  int status = 0;
  ASSERT_TRUE(emulator.Wait(kPatience, &status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  const std::string output = emulator.Output();
  EXPECT_NE(output.find("bind: Address already in use\n"), std::string::npos) << output;
  // What was printed before the exit is all there.
  EXPECT_NE(output.find("Emulator launching as pBenchBoard\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Connect ... \n"), std::string::npos) << output;
  EXPECT_NE(output.find("--------------------\n"), std::string::npos) << output;
  socketio::closeSocket(listener);
}

TEST_F(EmulatorProcess, RestartIsNotBlockedByTheConnectionOfTheLastRun) {
  testsupport::ChildProcess first;
  ASSERT_TRUE(startEmulator(first, ""));
  ASSERT_TRUE(testsupport::WaitForTcpPort(kBoardPort, kPatience));

  // A board link is connected when the emulator dies: the emulator's side of that connection
  // closes first and lingers.
  const int link = socketio::openStream();
  ASSERT_TRUE(socketio::connectWithin(link, socketio::Endpoint::loopback(kBoardPort), kPatienceMs));
  first.Signal(SIGKILL);
  ASSERT_TRUE(first.Wait(kPatience));
  uint8_t byte;
  size_t count = 0;
  EXPECT_EQ(socketio::readWithin(link, &byte, 1, kPatienceMs, &count), socketio::Read::Closed);
  socketio::closeSocket(link);

  testsupport::ChildProcess second;
  const std::string log = inFolder("pBenchBoard.log");
  ASSERT_TRUE(startEmulator(second, log));
  ASSERT_TRUE(testsupport::WaitForTcpPort(kBoardPort, kPatience)) << second.Output();
  EXPECT_TRUE(second.Running()) << second.Output();
  second.Stop();
}

TEST_F(EmulatorProcess, EndsWithStatus1WhenTheRunLoopReturns) {
  testsupport::ChildProcess emulator;
  const std::string log = inFolder("pBenchBoard.log");
  ASSERT_TRUE(
      emulator.Start(testsupport::BinPath("pBenchBoard"), {"/nonexistent/bench.moos"}, log));
  int status = 0;
  ASSERT_TRUE(emulator.Wait(kPatience, &status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << emulator.Output();
}

}  // namespace
