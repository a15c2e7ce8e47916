// Datagram sockets on loopback: bound and connected, sent and taken without waiting, with the
// sender's address as the other side bound it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "OwnNetwork.h"
#include "SocketIo.h"

namespace {

// The upper bound on each wait for arrival over loopback. Waits return as soon as data is there.
constexpr int kPatienceMs = 10000;

// A datagram socket bound to a port of its own on 127.0.0.1.
struct BoundDatagram {
  // Port 0 lets the system pick a free port. `bound` stays empty if opening or binding fails, and
  // the tests assert on it before use.
  BoundDatagram() : fd(socketio::openDatagram()) {
    if (fd >= 0) bound = socketio::bindTo(fd, socketio::Endpoint::loopback(0));
  }
  ~BoundDatagram() { socketio::closeSocket(fd); }
  BoundDatagram(const BoundDatagram&) = delete;
  BoundDatagram& operator=(const BoundDatagram&) = delete;
  int fd;
  std::optional<socketio::Endpoint> bound;
};

// openDatagram sets both flags itself, with no later fcntl by the caller.
TEST(Datagram, OpensNonBlockingAndCloseOnExec) {
  const int fd = socketio::openDatagram();
  ASSERT_GE(fd, 0);
  EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  socketio::closeSocket(fd);
}

TEST(Datagram, ADatagramArrivesWholeWithItsSender) {
  BoundDatagram sender, receiver;
  ASSERT_TRUE(sender.bound.has_value()) << std::strerror(errno);
  ASSERT_TRUE(receiver.bound.has_value()) << std::strerror(errno);
  EXPECT_EQ(receiver.bound->host(), "127.0.0.1");
  EXPECT_NE(receiver.bound->port(), 0) << "the system picks a port for port 0";
  // Reading the address back from the socket gives the same endpoint that bindTo returned.
  EXPECT_EQ(socketio::localEndpoint(receiver.fd), receiver.bound);

  char buffer[16];
  EXPECT_EQ(socketio::receiveDatagram(receiver.fd, buffer, sizeof buffer), -1)
      << "nothing waiting: no wait";
  // Three datagrams go out: five bytes, then empty, then ten bytes. They are read back in the
  // order sent.
  ASSERT_TRUE(socketio::sendDatagram(sender.fd, "state", 5, *receiver.bound));
  ASSERT_TRUE(socketio::sendDatagram(sender.fd, "", 0, *receiver.bound));
  ASSERT_TRUE(socketio::sendDatagram(sender.fd, "0123456789", 10, *receiver.bound));

  // The receiver does not block, so each receive is preceded by a wait for readability.
  ASSERT_EQ(socketio::waitFor(receiver.fd, POLLIN, kPatienceMs), socketio::Wait::Ready);
  socketio::Endpoint from;
  ASSERT_EQ(socketio::receiveDatagram(receiver.fd, buffer, sizeof buffer, &from), 5);
  EXPECT_EQ(std::string(buffer, 5), "state");
  // The sender was bound before sending, so the receiver sees exactly its bound endpoint as the
  // source.
  EXPECT_EQ(from, *sender.bound);
  // An empty datagram is one, not "nothing waiting".
  ASSERT_EQ(socketio::waitFor(receiver.fd, POLLIN, kPatienceMs), socketio::Wait::Ready);
  EXPECT_EQ(socketio::receiveDatagram(receiver.fd, buffer, sizeof buffer), 0);
  // A longer one is cut to the buffer, and the rest of it is gone.
  ASSERT_EQ(socketio::waitFor(receiver.fd, POLLIN, kPatienceMs), socketio::Wait::Ready);
  EXPECT_EQ(socketio::receiveDatagram(receiver.fd, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // Only four of the ten bytes were taken, and no datagram is left, so the remaining six were
  // discarded.
  EXPECT_EQ(socketio::receiveDatagram(receiver.fd, buffer, sizeof buffer), -1);
}

TEST(Datagram, ATakenPortAndAnOversizedDatagramFail) {
  BoundDatagram first;
  ASSERT_TRUE(first.bound.has_value());
  const int second = socketio::openDatagram();
  // The second socket is unbound. Binding it to the first's endpoint fails, and errno is read
  // straight after.
  EXPECT_FALSE(socketio::bindTo(second, *first.bound).has_value());
  EXPECT_EQ(errno, EADDRINUSE);
  // More than one IPv4 datagram can carry.
  const std::vector<char> oversized(70000, 'x');
  // The socket is still unbound, yet the send fails on size alone, with EMSGSIZE.
  EXPECT_FALSE(socketio::sendDatagram(second, oversized.data(), oversized.size(), *first.bound));
  EXPECT_EQ(errno, EMSGSIZE);
  socketio::closeSocket(second);
}

TEST(Datagram, AConnectedSocketLearnsTheLocalAddressOfItsRoute) {
  REQUIRE_OWN_NETWORK();  // only the loopback: other networks are unreachable
  BoundDatagram peer;
  ASSERT_TRUE(peer.bound.has_value());
  const int probe = socketio::openDatagram();
  // Connecting a datagram socket sends nothing, so a zero wait is enough. It fixes the route, and
  // with it the local address and port.
  ASSERT_TRUE(socketio::connectWithin(probe, *peer.bound, 0)) << std::strerror(errno);
  const std::optional<socketio::Endpoint> local = socketio::localEndpoint(probe);
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->host(), "127.0.0.1");
  EXPECT_NE(local->port(), 0);
  socketio::closeSocket(probe);

  const int unrouted = socketio::openDatagram();
  // No route exists to this address here, so the connect fails.
  EXPECT_FALSE(socketio::connectWithin(unrouted, *socketio::Endpoint::parse("192.0.2.1", 53), 0));
  // The fallback is loopback, so seeing the wildcard host shows that localEndpoint returned a
  // value: the socket was never bound.
  EXPECT_EQ(socketio::localEndpoint(unrouted).value_or(socketio::Endpoint::loopback(0)).host(),
            "0.0.0.0");
  socketio::closeSocket(unrouted);
}

}  // namespace
