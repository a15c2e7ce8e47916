// The socket layer's streams on their own: the whole-frame writer against a peer that stops
// reading or has gone, the listener (its failure texts, accept, a restart on a port that a
// closing connection still holds), connects, and waits and reads on a socket pair.
#include "SocketIo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "OwnNetwork.h"
#include "ProcessSupport.h"

namespace {

// The frame length used by the FrameWriter tests.
constexpr size_t kFrame = 21;
constexpr int kPatienceMs = 10000;

// A connected Unix stream pair: ends[0] writes and ends[1] reads. closeReader sets the end to -1
// so the destructor does not close that number again after it may have been reused.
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

// With the reader gone, a plain write would raise SIGPIPE and end the process. Getting Failed back
// shows the writer suppresses the signal.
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
  // Writing stops after 50 drops, or after 5000 tries. Sent frames join the expected bytes and
  // dropped ones do not. Any result other than Sent or Failed counts as a drop.
  for (int i = 0; i < 5000 && dropped < 50; ++i) {
    uint8_t frame[kFrame];
    // Each frame repeats one byte, its index, so a torn, repeated or reordered frame shows up in
    // the byte comparison.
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
    // Each pass reads what has arrived, then lets the writer push the rest of a partly written
    // frame. The bytes match only if a new frame never starts over an unfinished one and dropped
    // frames are never sent.
    ASSERT_TRUE(writer.flush(pair.writer()));
  }
  EXPECT_EQ(got, expected) << sent << " frames sent";
  EXPECT_EQ(writer.pendingBytes(), 0u);
}

// The failure text has the form "step: system message".
TEST(Listener, FailuresNameTheStepAndTheSystemsText) {
  std::string failure;
  const int first = socketio::openListener(socketio::Endpoint::loopback(0), 4, &failure);
  ASSERT_GE(first, 0) << failure;
  const uint16_t port = socketio::localPort(first);
  ASSERT_NE(port, 0);
  // The port is held by `first`, so the bind step fails.
  EXPECT_EQ(socketio::openListener(socketio::Endpoint::loopback(port), 4, &failure), -1);
  EXPECT_EQ(failure, "bind: Address already in use");
  // 192.0.2.1 (a documentation address) is no address of this host.
  EXPECT_EQ(socketio::openListener(socketio::Endpoint(0xC0000201u, 0), 4, &failure), -1);
  EXPECT_EQ(failure, "bind: Cannot assign requested address");
  socketio::closeSocket(first);
}

// A connected pair over loopback TCP: the connecting end and the accepted one.
struct LoopbackConnection {
  // The client connects to the listener's own endpoint, then waits for the listener to become
  // readable before accepting, because accept does not wait. If any step fails, server stays -1.
  explicit LoopbackConnection(int listener) : client(socketio::openStream()) {
    const std::optional<socketio::Endpoint> at = socketio::localEndpoint(listener);
    if (!at || !socketio::connectWithin(client, *at, kPatienceMs) ||
        socketio::waitFor(listener, POLLIN, kPatienceMs) != socketio::Wait::Ready)
      return;
    server = socketio::acceptClient(listener, &peer);
  }
  ~LoopbackConnection() {
    socketio::closeSocket(client);
    socketio::closeSocket(server);
  }
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;
  int client;
  int server = -1;
  socketio::Endpoint peer;  // as the accept saw the client
};

TEST(Listener, AcceptsNonBlockingConnectionsAndNamesThePeer) {
  const int listener = socketio::openListener(socketio::Endpoint::loopback(0), 4, nullptr);
  ASSERT_GE(listener, 0);
  // With no pending connection, accept returns at once instead of waiting.
  EXPECT_EQ(socketio::acceptClient(listener), -1);
  EXPECT_EQ(errno, EAGAIN) << "nobody waiting: no wait";
  {
    LoopbackConnection connection(listener);
    ASSERT_GE(connection.server, 0) << std::strerror(errno);
    // The peer reported by accept is the client's own local endpoint.
    EXPECT_EQ(socketio::localEndpoint(connection.client), connection.peer);
    EXPECT_EQ(connection.peer.host(), "127.0.0.1");
    EXPECT_NE(::fcntl(connection.server, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(connection.server, F_GETFD) & FD_CLOEXEC, 0);
    // writeWithin takes its bound in seconds, while readWithin takes milliseconds.
    ASSERT_TRUE(socketio::writeWithin(connection.client, "abc", 3, 10.0));
    uint8_t buffer[8];
    size_t count = 0;
    EXPECT_EQ(socketio::readWithin(connection.server, buffer, sizeof buffer, kPatienceMs, &count),
              socketio::Read::Data);
    EXPECT_EQ(count, 3u);
  }
  socketio::closeSocket(listener);
}

TEST(Listener, ListensOnThePortItIsGiven) {
  REQUIRE_OWN_NETWORK();  // a fixed port
  constexpr uint16_t kPort = 8123;
  const int listener = socketio::openListener(socketio::Endpoint::loopback(kPort), 4, nullptr);
  ASSERT_GE(listener, 0);
  EXPECT_EQ(socketio::localPort(listener), kPort);
  // As the system lists it, not only as this layer reads it back.
  EXPECT_TRUE(testsupport::WaitForTcpPort(kPort, 0));
  socketio::closeSocket(listener);
}

// The server end closes first, so it is the end that keeps holding the port after the close. A
// plain bind to that port then fails with EADDRINUSE, while openListener still succeeds.
TEST(Listener, ARestartTakesThePortThatTheLastRunsConnectionStillHolds) {
  REQUIRE_OWN_NETWORK();  // the port stays held after the test
  int listener = socketio::openListener(socketio::Endpoint::loopback(0), 4, nullptr);
  ASSERT_GE(listener, 0);
  const socketio::Endpoint at = *socketio::localEndpoint(listener);
  {
    LoopbackConnection connection(listener);
    ASSERT_GE(connection.server, 0);
    // The listening side closes first: its end of the connection keeps the port for a while.
    socketio::closeSocket(connection.server);
    connection.server = -1;
    uint8_t byte;
    size_t count = 0;
    // Seeing Closed confirms that the server's close reached the client before the client is
    // closed in its turn.
    ASSERT_EQ(socketio::readWithin(connection.client, &byte, 1, kPatienceMs, &count),
              socketio::Read::Closed);
  }
  socketio::closeSocket(listener);

  const int plain = socketio::openStream();
  EXPECT_FALSE(socketio::bindTo(plain, at).has_value()) << "the port is not held";
  EXPECT_EQ(errno, EADDRINUSE);
  socketio::closeSocket(plain);
  std::string failure;
  listener = socketio::openListener(at, 4, &failure);
  EXPECT_GE(listener, 0) << failure;
  socketio::closeSocket(listener);
}

TEST(Connect, APortWhereNothingListensIsNotAConnection) {
  // Bound but not listening: connections to it are refused.
  const int bound = socketio::openStream();
  const std::optional<socketio::Endpoint> at =
      socketio::bindTo(bound, socketio::Endpoint::loopback(0));
  ASSERT_TRUE(at.has_value());
  const int client = socketio::openStream();
  // The connection is refused, and connectWithin reports false rather than waiting out its time.
  EXPECT_FALSE(socketio::connectWithin(client, *at, kPatienceMs));
  socketio::closeSocket(client);
  socketio::closeSocket(bound);
}

TEST(Reads, DataIdleAndClosed) {
  SocketPair pair;
  uint8_t buffer[8];
  size_t count = 0;
  // A zero wait with nothing there gives Idle, not Closed.
  EXPECT_EQ(socketio::readWithin(pair.reader(), buffer, sizeof buffer, 0, &count),
            socketio::Read::Idle);
  ASSERT_EQ(::send(pair.writer(), "abc", 3, 0), 3);
  EXPECT_EQ(socketio::readWithin(pair.reader(), buffer, sizeof buffer, 10000, &count),
            socketio::Read::Data);
  EXPECT_EQ(count, 3u);
  // shutdownSocket sends end-of-stream but leaves the descriptor open, so the destructor still
  // closes it.
  socketio::shutdownSocket(pair.writer());
  EXPECT_EQ(socketio::readWithin(pair.reader(), buffer, sizeof buffer, 10000, &count),
            socketio::Read::Closed);
}

}  // namespace
