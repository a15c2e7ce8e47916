/*
 * Implements the console test fixture. start can first open the fake server's listener, so that
 * the console's start-up connects to it; it then runs the console under a harness with the given
 * config block and accepts that connection. Telemetry datagrams and reply bytes all go out through
 * sendBoth, which opens one datagram socket on first use, keeps it until TearDown, and wraps the
 * sends in DeliverInOrder. TearDown drops the harness before the app it drives.
 */
#include "DeckConsoleFixture.h"

#include <sstream>

#include "LoopbackOrder.h"
#include "OwnNetwork.h"
#include "ProcessSupport.h"
#include "SocketIo.h"

void DeckConsoleTest::SetUp() {
  REQUIRE_OWN_NETWORK();
}

void DeckConsoleTest::TearDown() {
  harness.reset();
  app.reset();
  socketio::closeSocket(telemetrySender);
}

void DeckConsoleTest::start(bool withServer, const std::string& block) {
  if (withServer) {
    ASSERT_TRUE(server.listen(deckconsole::kServerPort));
  }
  app = std::make_unique<DeckConsole>(deckconsole::Output{out.stream(), err.stream()});
  harness = std::make_unique<MOOS::AppHarness>(
      *app, "pDeckConsole", "ProcessConfig = pDeckConsole\n{\n  " + block + "\n}\n");
  ASSERT_TRUE(harness->StartUp());
  if (withServer) {
    ASSERT_TRUE(server.accept(kPatience));
  }
}

bool DeckConsoleTest::sendTelemetry(const std::vector<std::vector<uint8_t>>& datagrams) {
  return sendBoth(datagrams, {});
}

bool DeckConsoleTest::sendReply(const std::vector<uint8_t>& bytes) {
  return sendBoth({}, bytes);
}

bool DeckConsoleTest::sendBoth(const std::vector<std::vector<uint8_t>>& datagrams,
                               const std::vector<uint8_t>& bytes) {
  if (telemetrySender < 0) telemetrySender = socketio::openDatagram();
  return testsupport::DeliverInOrder(
      [&] {
        // Stops at the first datagram that fails to send, so neither the later datagrams nor the
        // reply go out.
        for (const std::vector<uint8_t>& datagram : datagrams)
          if (!sendToTelemetryPort(telemetrySender, datagram)) return false;
        // An empty byte vector means there is no reply, so a telemetry-only call never touches the
        // server.
        return bytes.empty() || server.send(bytes);
      },
      kPatience);
}

bool sendToTelemetryPort(int socket, const std::vector<uint8_t>& datagram) {
  return socketio::sendDatagram(socket, datagram.data(), datagram.size(),
                                socketio::Endpoint::loopback(deckconsole::kTelemetryPort));
}

// rfind with position 0 matches only where a line begins with the prefix, so a prefix in the
// middle of a line does not count.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line))
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}
