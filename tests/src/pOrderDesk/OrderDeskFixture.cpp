/*
 * Starts and stops the OrderDesk under test: start opens the fake plan server first so the
 * program's startup can connect, then accepts that connection, and teardown drops the harness
 * before the application it was built on.
 */
#include "OrderDeskFixture.h"

#include "OwnNetwork.h"
#include "ProcessSupport.h"

bool enterTestNamespace(std::string* why) {
  *why = testsupport::OwnNetworkProblem();
  return testsupport::HasOwnNetwork();
}

void OrderDeskTest::SetUp() {
  REQUIRE_OWN_NETWORK();
}

void OrderDeskTest::TearDown() {
  harness.reset();
  app.reset();
}

bool OrderDeskTest::start(bool withServer) {
  if (withServer && !server.listen(orderdesk::kServerPort)) return false;
  app = std::make_unique<OrderDesk>(orderdesk::Output{out.stream(), err.stream()});
  harness = std::make_unique<MOOS::AppHarness>(*app, "pOrderDesk",
                                               "ProcessConfig = pOrderDesk\n{\n  Foo = 1\n}\n");
  const bool started = harness->StartUp();
  // A refused or late connection fails the start even when OnStartUp itself succeeded.
  if (withServer && !server.accept(kPatience)) return false;
  return started;
}
