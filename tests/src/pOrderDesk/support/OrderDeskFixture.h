// An OrderDesk under the in-process harness (testsupport::AppFixture), in a network namespace of
// the test binary's own (the plan server's port 6000 is fixed), with a fake IMC plan server on
// 127.0.0.1:6000 and its printed output captured.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "AppFixture.h"
#include "CapturedStream.h"
#include "FakeImcServer.h"
#include "OrderDesk.h"

class OrderDeskTest : public testsupport::AppFixture<OrderDesk> {
 protected:
  static constexpr double kPatience = 20.0;

  void SetUp() override;

  // Starts the program with the fake server listening (when `withServer`) and accepts its
  // connection; returns what OnStartUp returned.
  bool start(bool withServer = true);

  testsupport::CapturedStream out;
  testsupport::CapturedStream err;
  imctest::FakeImcServer server;
};
