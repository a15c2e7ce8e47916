// Sockets, polling and addresses on the loopback interface, on ports the system picks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dune/DUNE.h"

namespace {

// A listener on 127.0.0.1 and one connection to it, both ends open.
struct Connection {
  // Bound to a port the system picks; it stays open for the whole test.
  Network::TCPSocket listener;
  // Held on the heap so that a test can reset it to close the client end while the server end
  // stays open.
  std::unique_ptr<Network::TCPSocket> client = std::make_unique<Network::TCPSocket>();
  // Set by accept in open; null until then.
  std::unique_ptr<Network::TCPSocket> server;
  Network::Address peer_address;
  uint16_t peer_port = 0;

  // Binding port 0 lets the system choose a free port, which is read back before connecting. An
  // ASSERT inside this helper returns only from open, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE.
  void open() {
    std::string error;
    ASSERT_TRUE(listener.bind(0, Network::Address::Loopback, true, &error)) << error;
    ASSERT_TRUE(listener.listen(5, &error)) << error;
    const uint16_t port = listener.getLocalPort(&error);
    ASSERT_NE(port, 0) << error;
    ASSERT_TRUE(client->connect(Network::Address::Loopback, port, &error)) << error;
    // Takes ownership of the accepted socket and records the client's address and port as the
    // server sees them.
    server.reset(listener.accept(&peer_address, &peer_port, &error));
    ASSERT_NE(server, nullptr) << error;
  }
};

}  // namespace

// Checks parsing of dotted text, the default and Any addresses, and how invalid input behaves:
// isValid is false and str gives "invalid".
TEST(NetworkAddress, FromDottedText) {
  EXPECT_EQ(Network::Address("127.0.0.1"), Network::Address::Loopback);
  EXPECT_EQ(Network::Address::Any.str(), "0.0.0.0");
  EXPECT_EQ(Network::Address().str(), "0.0.0.0");
  EXPECT_EQ(Network::Address(std::string("10.1.2.254")).str(), "10.1.2.254");
  // 192, 168, 0 and 7 are 0xC0, 0xA8, 0x00 and 0x07, so the host-order value is 0xC0A80007.
  EXPECT_EQ(Network::Address("192.168.0.7").toHostOrder(), 0xC0A80007u);
  for (const char* bad : {"", "localhost", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 "}) {
    EXPECT_FALSE(Network::Address(bad).isValid()) << bad;
    EXPECT_EQ(Network::Address(bad).str(), "invalid");
  }
  Network::TCPSocket socket;
  std::string error;
  EXPECT_FALSE(socket.connect(Network::Address("nonsense"), 80, &error));
  // An invalid address yields this fixed text rather than a system message.
  EXPECT_EQ(error, "connect: invalid address");
}

TEST(NetworkTcp, ConnectAcceptReadWrite) {
  Connection connection;
  ASSERT_NO_FATAL_FAILURE(connection.open());
  std::string error;
  EXPECT_EQ(connection.peer_address, Network::Address::Loopback);
  // The port that accept reports must be the client's own local port.
  EXPECT_EQ(connection.peer_port, connection.client->getLocalPort());

  Network::TCPSocket& server = *connection.server;
  EXPECT_TRUE(server.setKeepAlive(true, &error)) << error;
  EXPECT_TRUE(server.setNoDelay(true, &error)) << error;
  EXPECT_TRUE(server.setReceiveTimeout(5, &error)) << error;
  EXPECT_TRUE(server.setSendTimeout(5, &error)) << error;
  // A negative time-out is refused with a fixed message.
  EXPECT_FALSE(server.setSendTimeout(-1, &error));
  EXPECT_EQ(error, "setSendTimeout: invalid time-out");

  // A write larger than the socket buffers goes out whole while the peer reads.
  std::vector<uint8_t> sent(4 << 20);
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = uint8_t(i * 7);
  std::vector<uint8_t> received;
  std::string write_error;
  long written = 0;
  std::thread writer(
      [&] { written = connection.client->write(sent.data(), sent.size(), &write_error); });
  std::vector<uint8_t> chunk(65536);
  while (received.size() < sent.size()) {
    const long count = server.read(chunk.data(), chunk.size(), &error);
    ASSERT_GT(count, 0) << error;
    received.insert(received.end(), chunk.begin(), chunk.begin() + count);
  }
  writer.join();
  EXPECT_EQ(written, long(sent.size())) << write_error;
  EXPECT_EQ(received, sent);
}

TEST(NetworkTcp, ClosedPeerIsAnErrorNeverASilentZeroOrASignal) {
  Connection connection;
  ASSERT_NO_FATAL_FAILURE(connection.open());
  IO::Poll poll;
  poll.add(*connection.server);
  // Destroying the client closes its end, which should wake the poll on the server socket.
  connection.client.reset();

  ASSERT_EQ(poll.poll(10), 1);
  EXPECT_TRUE(poll.wasTriggered(*connection.server));
  uint8_t buffer[16];
  std::string error;
  // The peer's orderly close is reported as -1 with this text, not as a read of zero bytes.
  EXPECT_EQ(connection.server->read(buffer, sizeof buffer, &error), -1);
  EXPECT_EQ(error, "read: connection closed by peer");

  // Writing to the closed peer fails (reset or broken pipe) and raises no signal.
  const std::vector<uint8_t> data(65536, 1);
  long result = 0;
  // The first writes can still succeed because the system buffers data before the reset comes
  // back, so this retries up to 100 times until a write fails.
  for (int attempt = 0; attempt < 100 && result >= 0; ++attempt)
    result = connection.server->write(data.data(), data.size(), &error);
  EXPECT_EQ(result, -1);
  // rfind from position 0 tests only that the text starts with "write: ".
  EXPECT_EQ(error.rfind("write: ", 0), 0u) << error;
}

TEST(NetworkTcp, FailuresCarryTheSystemText) {
  // A bound socket that does not listen refuses connections.
  Network::TCPSocket bound;
  std::string error;
  // Bound but never listening, so connecting to its port is refused.
  ASSERT_TRUE(bound.bind(0, Network::Address::Loopback, false, &error)) << error;
  const uint16_t port = bound.getLocalPort();
  Network::TCPSocket client;
  EXPECT_FALSE(client.connect(Network::Address::Loopback, port, &error));
  // The text after "connect: " is the system's own error message.
  EXPECT_EQ(error, "connect: Connection refused");

  Network::TCPSocket listener;
  ASSERT_TRUE(listener.bind(0, Network::Address::Loopback, false, &error)) << error;
  ASSERT_TRUE(listener.listen(5, &error));
  Network::TCPSocket second;
  // The port is already held by the listening socket, so a second bind to it fails.
  EXPECT_FALSE(second.bind(listener.getLocalPort(), Network::Address::Loopback, false, &error));
  EXPECT_EQ(error, "bind: Address already in use");

  Network::TCPSocket unconnected;
  uint8_t byte = 0;
  EXPECT_EQ(unconnected.write(&byte, 1, &error), -1);
  EXPECT_EQ(error.rfind("write: ", 0), 0u) << error;
}

TEST(NetworkTcp, ReceiveTimeoutEndsAWaitingRead) {
  Connection connection;
  ASSERT_NO_FATAL_FAILURE(connection.open());
  std::string error;
  // No data is ever sent on this connection, so the read can only end through the time-out.
  ASSERT_TRUE(connection.server->setReceiveTimeout(0.05, &error));
  uint8_t buffer[4];
  EXPECT_EQ(connection.server->read(buffer, sizeof buffer, &error), -1);
  EXPECT_EQ(error.rfind("read: ", 0), 0u) << error;
}

TEST(NetworkUdp, DatagramsBetweenTwoSockets) {
  Network::UDPSocket receiver;
  Network::UDPSocket sender;
  std::string error;
  ASSERT_TRUE(receiver.bind(0, Network::Address::Loopback, false, &error)) << error;
  const uint16_t port = receiver.getLocalPort();
  IO::Poll poll;
  poll.add(receiver);
  // Nothing has been sent yet, so a zero time-out returns at once with no socket ready.
  EXPECT_EQ(poll.poll(0), 0);
  EXPECT_FALSE(poll.wasTriggered(receiver));

  IMC::EstimatedState state;
  state.lat = 0.5;
  DUNE::Utils::ByteBuffer buffer(128);
  const size_t size = IMC::Packet::serialize(state, buffer);
  // This overload takes the address as text and the port the receiver was bound to.
  ASSERT_EQ(sender.write(buffer.getBuffer(), size, "127.0.0.1", port, &error), long(size)) << error;

  ASSERT_EQ(poll.poll(10), 1);
  EXPECT_TRUE(poll.wasTriggered(receiver));
  std::vector<uint8_t> datagram(65535);
  Network::Address from;
  uint16_t from_port = 0;
  // Also fills in the sender's address and port.
  const long count = receiver.read(datagram.data(), datagram.size(), &from, &from_port, &error);
  ASSERT_EQ(count, long(size)) << error;
  EXPECT_EQ(from, Network::Address::Loopback);
  EXPECT_EQ(from_port, sender.getLocalPort());
  std::unique_ptr<IMC::Message> decoded(IMC::Packet::deserialize(datagram.data(), size_t(count)));
  ASSERT_NE(decoded, nullptr);
  EXPECT_TRUE(*decoded == state);

  // A datagram larger than the buffer is reported, not cut silently.
  ASSERT_EQ(sender.write(buffer.getBuffer(), size, Network::Address::Loopback, port), long(size));
  ASSERT_EQ(poll.poll(10), 1);
  EXPECT_EQ(receiver.read(datagram.data(), 10, nullptr, nullptr, &error), -1);
  EXPECT_NE(error.find("larger than 10"), std::string::npos) << error;

  // An invalid address object is refused with fixed text before anything is sent.
  EXPECT_EQ(sender.write(buffer.getBuffer(), size, Network::Address("x"), port, &error), -1);
  EXPECT_EQ(error, "write: invalid address");
}

// Adding the same socket twice leaves a single entry. Only the socket that received data is
// triggered. After removal, b's unread datagram is still pending, yet poll ignores it and b
// reports no trigger.
TEST(IoPoll, AddRemoveAndTimeouts) {
  Network::UDPSocket a;
  Network::UDPSocket b;
  ASSERT_TRUE(a.bind(0, Network::Address::Loopback));
  ASSERT_TRUE(b.bind(0, Network::Address::Loopback));
  IO::Poll poll;
  poll.add(a);
  poll.add(a);
  poll.add(b);
  EXPECT_EQ(poll.size(), 2u);
  const uint8_t byte = 1;
  ASSERT_EQ(a.write(&byte, 1, Network::Address::Loopback, b.getLocalPort()), 1);
  ASSERT_EQ(poll.poll(10), 1);
  EXPECT_FALSE(poll.wasTriggered(a));
  EXPECT_TRUE(poll.wasTriggered(b));
  poll.remove(b);
  EXPECT_EQ(poll.size(), 1u);
  EXPECT_EQ(poll.poll(0.01), 0);
  EXPECT_FALSE(poll.wasTriggered(b));
}
