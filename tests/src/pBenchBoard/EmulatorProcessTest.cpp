// pBenchBoard as a process, in the binary's own network namespace (port 8001 is fixed).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "ProcessFixture.h"

namespace {

constexpr int kBoardPort = 8001;
constexpr double kPatience = 30.0;

int loopbackSocket(int type) {
  return socket(AF_INET, type | SOCK_CLOEXEC, 0);
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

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
  const int listener = loopbackSocket(SOCK_STREAM);
  sockaddr_in address = loopback(kBoardPort);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(listener, 1), 0);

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
  close(listener);
}

TEST_F(EmulatorProcess, RestartIsNotBlockedByTheConnectionOfTheLastRun) {
  testsupport::ChildProcess first;
  ASSERT_TRUE(startEmulator(first, ""));
  ASSERT_TRUE(testsupport::WaitForTcpPort(kBoardPort, kPatience));

  // A board link is connected when the emulator dies: the emulator's side of that connection
  // closes first and lingers.
  const int link = loopbackSocket(SOCK_STREAM);
  sockaddr_in address = loopback(kBoardPort);
  ASSERT_EQ(connect(link, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  first.Signal(SIGKILL);
  ASSERT_TRUE(first.Wait(kPatience));
  pollfd entry{link, POLLIN, 0};
  ASSERT_EQ(poll(&entry, 1, static_cast<int>(kPatience * 1000)), 1);
  char byte;
  EXPECT_LE(recv(link, &byte, 1, 0), 0);  // end of stream
  close(link);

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
