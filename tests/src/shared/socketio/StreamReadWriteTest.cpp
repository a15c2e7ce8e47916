// Reads and writes on a connected stream that never hold the caller beyond their bounds.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "SocketIo.h"

namespace {

class SocketPair : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  void TearDown() override {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  int fds[2] = {-1, -1};
};

TEST_F(SocketPair, AReadTakesWhatHasArrivedAndTellsAClosedPeer) {
  char buffer[16];
  EXPECT_EQ(socketio::readReady(fds[0], buffer, sizeof buffer), 0) << "nothing there: no wait";
  ASSERT_EQ(write(fds[1], "abc", 3), 3);
  EXPECT_EQ(socketio::readReady(fds[0], buffer, sizeof buffer), 3);
  close(fds[1]);
  fds[1] = -1;
  EXPECT_EQ(socketio::readReady(fds[0], buffer, sizeof buffer), -1);
}

TEST_F(SocketPair, AWriteGivesUpOnAPeerThatDoesNotRead) {
  // Far more than any socket buffer holds.
  const std::vector<char> block(64 << 20, 'x');
  EXPECT_FALSE(socketio::writeWithin(fds[0], block.data(), block.size(), 0.05));
  char small[4] = {1, 2, 3, 4};
  close(fds[1]);
  fds[1] = -1;
  EXPECT_FALSE(socketio::writeWithin(fds[0], small, sizeof small, 1.0)) << "peer gone";
}

}  // namespace
