// An OrderDesk under the in-process harness, in a network namespace of the test binary's own (the
// plan server's port 6000 is fixed), with a fake IMC plan server on 127.0.0.1:6000 and its
// printed output captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CapturedStream.h"
#include "FakeImcServer.h"
#include "OrderDesk.h"
#include "moos/AppHarness.h"

class OrderDeskTest : public ::testing::Test {
 protected:
  static constexpr double kPatience = 20.0;

  void SetUp() override;
  void TearDown() override;

  // Starts the program with the fake server listening (when `withServer`) and accepts its
  // connection; returns what OnStartUp returned.
  bool start(bool withServer = true);

  static CMOOSMsg str(const std::string& key, const std::string& value) {
    return MOOS::AppHarness::Str(key, value);
  }

  MOOS::FakeClock clock{1000.0};
  testsupport::CapturedStream out;
  testsupport::CapturedStream err;
  imctest::FakeImcServer server;
  std::unique_ptr<OrderDesk> app;
  std::unique_ptr<MOOS::AppHarness> harness;
};

// Enters the test binary's own network namespace once; false, with the reason, when that is
// not permitted.
bool enterTestNamespace(std::string* why);
