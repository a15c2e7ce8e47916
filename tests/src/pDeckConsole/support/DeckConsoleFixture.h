// A DeckConsole under the in-process harness on a fake clock (testsupport::AppFixture), in a
// network namespace of the test binary's own (so the console's fixed ports 6001 and 8000 meet no
// other test), with a fake surface-link server on 127.0.0.1:8000 and its printed output captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "CapturedStream.h"
#include "DeckConsole.h"
#include "FakeImcServer.h"

class DeckConsoleTest : public testsupport::AppFixture<DeckConsole> {
 protected:
  static constexpr double kPatience = 20.0;

  void SetUp() override;
  void TearDown() override;

  // Starts the console (with the fake server listening first when `withServer`) and accepts
  // its connection. `block` holds the lines of the console's configuration block.
  void start(bool withServer = true, const std::string& block = "ProbeAddress = 127.0.0.1");

  // Sends each datagram to the console's telemetry port; true once all are waiting there.
  bool sendTelemetry(const std::vector<std::vector<uint8_t>>& datagrams);
  // Sends bytes from the fake server; true once they are waiting at the console.
  bool sendReply(const std::vector<uint8_t>& bytes);
  // Sends datagrams, then reply bytes; true once all are waiting.
  bool sendBoth(const std::vector<std::vector<uint8_t>>& datagrams,
                const std::vector<uint8_t>& bytes);

  testsupport::CapturedStream out;
  testsupport::CapturedStream err;
  imctest::FakeImcServer server;
  int telemetrySender = -1;
};

// Sends one datagram from `socket` (a UDP socket) to the console's telemetry port.
bool sendToTelemetryPort(int socket, const std::vector<uint8_t>& datagram);
