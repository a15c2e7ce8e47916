// Reads and writes on a connected stream that never hold the caller beyond their bounds.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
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

TEST_F(SocketPair, AWriteThatRunsOutOfTimeFailsThoughThePeerThenTakesALittle) {
  // The stream is full. During the wait the peer reads a little: too little for the writer to
  // be told there is room, enough for the small write to fit once its time is up.
  ASSERT_TRUE(socketio::setNonBlocking(fds[0]));
  const std::vector<char> block(1024, 'x');
  const char small[512] = {};
  constexpr double kTimeout = 0.5;
  // The peer's read must come after the write has begun to wait; a write that went through
  // without waiting lost that race, and the round is played again.
  for (int round = 0; round < 5; ++round) {
    size_t filled = 0;
    while (true) {
      const ssize_t count = send(fds[0], block.data(), block.size(), MSG_DONTWAIT);
      if (count <= 0) break;
      filled += static_cast<size_t>(count);
    }
    ASSERT_GT(filled, 16u * block.size());
    std::thread peer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::vector<char> taken(filled / 8);
      size_t got = 0;
      while (got < taken.size()) {
        const ssize_t count = read(fds[1], taken.data() + got, taken.size() - got);
        if (count <= 0) break;
        got += static_cast<size_t>(count);
      }
    });
    const auto start = std::chrono::steady_clock::now();
    errno = 0;
    const bool written = socketio::writeWithin(fds[0], small, sizeof small, kTimeout);
    const int error = errno;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    peer.join();
    if (written && took.count() < kTimeout) continue;
    EXPECT_FALSE(written) << "written after its time was up";
    EXPECT_EQ(error, ETIMEDOUT);
    // The room is there: a write now goes through at once.
    EXPECT_TRUE(socketio::writeWithin(fds[0], small, sizeof small, kTimeout));
    return;
  }
  GTEST_SKIP() << "the peer's read never came while the write waited";
}

}  // namespace
