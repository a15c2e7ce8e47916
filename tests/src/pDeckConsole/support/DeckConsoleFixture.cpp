/*
 * Fixture for tests of a single console. start() opens the fake surface link's listener before the
 * console starts and accepts its connection afterwards, so the console connects while starting.
 * Telemetry datagrams go to the console's telemetry port through one socket opened on first use,
 * and reply bytes go over the accepted server connection.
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
  AppFixture::TearDown();
  socketio::closeSocket(telemetrySender);
}

void DeckConsoleTest::start(bool withServer, const std::string& block) {
  if (withServer) {
    // The listener has to exist before startApp, because the console connects while it starts;
    // accept waits for that connection only afterwards.
    ASSERT_TRUE(server.listen(deckconsole::kServerPort));
  }
  ASSERT_TRUE(startApp("pDeckConsole", "ProcessConfig = pDeckConsole\n{\n  " + block + "\n}\n",
                       deckconsole::Output{out.stream(), err.stream()}));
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
  // Opened on the first send and reused for every later one, until TearDown closes it.
  if (telemetrySender < 0) telemetrySender = socketio::openDatagram();
  // Each attempt sends every datagram and then the reply bytes, and returns false as soon as any
  // send fails.
  return testsupport::DeliverInOrder(
      [&] {
        for (const std::vector<uint8_t>& datagram : datagrams)
          if (!sendToTelemetryPort(telemetrySender, datagram)) return false;
        return bytes.empty() || server.send(bytes);
      },
      kPatience);
}

bool sendToTelemetryPort(int socket, const std::vector<uint8_t>& datagram) {
  return socketio::sendDatagram(socket, datagram.data(), datagram.size(),
                                socketio::Endpoint::loopback(deckconsole::kTelemetryPort));
}
