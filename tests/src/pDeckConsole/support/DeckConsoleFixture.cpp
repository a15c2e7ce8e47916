#include "DeckConsoleFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackOrder.h"
#include "OwnNetwork.h"
#include "ProcessSupport.h"

void DeckConsoleTest::SetUp() {
  REQUIRE_OWN_NETWORK();
}

void DeckConsoleTest::TearDown() {
  AppFixture::TearDown();
  if (telemetrySender >= 0) ::close(telemetrySender);
}

void DeckConsoleTest::start(bool withServer, const std::string& block) {
  if (withServer) {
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
  if (telemetrySender < 0) telemetrySender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  return testsupport::DeliverInOrder(
      [&] {
        for (const std::vector<uint8_t>& datagram : datagrams)
          if (!sendToTelemetryPort(telemetrySender, datagram)) return false;
        return bytes.empty() || server.send(bytes);
      },
      kPatience);
}

bool sendToTelemetryPort(int socket, const std::vector<uint8_t>& datagram) {
  sockaddr_in console{};
  console.sin_family = AF_INET;
  console.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  console.sin_port = htons(deckconsole::kTelemetryPort);
  return ::sendto(socket, datagram.data(), datagram.size(), 0,
                  reinterpret_cast<const sockaddr*>(&console),
                  sizeof console) == static_cast<ssize_t>(datagram.size());
}
