// The socket layer on its own: the whole-frame writer against a peer that stops reading or has
// gone, the listener's failure texts, and waits and reads on a socket pair.
#include "SocketIo.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kFrame = 21;

struct SocketPair {
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0); }
  ~SocketPair() {
    socketio::closeSocket(ends[0]);
    socketio::closeSocket(ends[1]);
  }
  void closeReader() {
    socketio::closeSocket(ends[1]);
    ends[1] = -1;
  }
  int writer() const { return ends[0]; }
  int reader() const { return ends[1]; }
  int ends[2] = {-1, -1};
};

TEST(FrameWriter, WritesToAClosedPeerFailWithoutSignal) {
  SocketPair pair;
  pair.closeReader();
  socketio::FrameWriter writer;
  const uint8_t frame[kFrame] = {};
  EXPECT_EQ(writer.write(pair.writer(), frame, sizeof frame),
            socketio::FrameWriter::Result::Failed);
}

TEST(FrameWriter, APartlyWrittenFrameIsCompletedBeforeTheNext) {
  SocketPair pair;
  int small = 1;
  ::setsockopt(pair.writer(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  socketio::FrameWriter writer;
  std::vector<uint8_t> expected;
  size_t sent = 0;
  size_t dropped = 0;
  for (int i = 0; i < 5000 && dropped < 50; ++i) {
    uint8_t frame[kFrame];
    std::fill(std::begin(frame), std::end(frame), static_cast<uint8_t>(i));
    const auto result = writer.write(pair.writer(), frame, sizeof frame);
    ASSERT_NE(result, socketio::FrameWriter::Result::Failed);
    if (result == socketio::FrameWriter::Result::Sent) {
      expected.insert(expected.end(), std::begin(frame), std::end(frame));
      ++sent;
    } else {
      ++dropped;
    }
  }
  ASSERT_GT(dropped, 0u) << "the socket never filled";
  // Drain the reader side, letting the writer finish its pending rest.
  std::vector<uint8_t> got;
  while (got.size() < expected.size()) {
    ASSERT_EQ(socketio::waitFor(pair.reader(), POLLIN, 10000), socketio::Wait::Ready);
    uint8_t chunk[4096];
    const ssize_t n = ::recv(pair.reader(), chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) got.insert(got.end(), chunk, chunk + n);
    ASSERT_TRUE(writer.flush(pair.writer()));
  }
  EXPECT_EQ(got, expected) << sent << " frames sent";
  EXPECT_EQ(writer.pendingBytes(), 0u);
}

TEST(Listener, FailuresNameTheStepAndTheSystemsText) {
  std::string failure;
  const int first = socketio::openListener("127.0.0.1", 0, 4, &failure);
  ASSERT_GE(first, 0) << failure;
  const uint16_t port = socketio::localPort(first);
  ASSERT_NE(port, 0);
  EXPECT_EQ(socketio::openListener("127.0.0.1", port, 4, &failure), -1);
  EXPECT_EQ(failure, "bind: Address already in use");
  EXPECT_EQ(socketio::openListener("not an address", 0, 4, &failure), -1);
  EXPECT_EQ(failure, "bind: Invalid argument");
  socketio::closeSocket(first);
}

TEST(Reads, DataIdleAndClosed) {
  SocketPair pair;
  uint8_t buffer[8];
  size_t count = 0;
  EXPECT_EQ(socketio::readWithin(pair.reader(), buffer, sizeof buffer, 0, &count),
            socketio::Read::Idle);
  ASSERT_EQ(::send(pair.writer(), "abc", 3, 0), 3);
  EXPECT_EQ(socketio::readWithin(pair.reader(), buffer, sizeof buffer, 10000, &count),
            socketio::Read::Data);
  EXPECT_EQ(count, 3u);
  socketio::shutdownSocket(pair.writer());
  EXPECT_EQ(socketio::readWithin(pair.reader(), buffer, sizeof buffer, 10000, &count),
            socketio::Read::Closed);
}

}  // namespace
