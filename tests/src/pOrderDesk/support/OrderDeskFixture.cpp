/*
 * Runs OrderDesk under the in-process harness against the fake plan server, and only where the
 * test binary has its own network namespace.
 */
#include "OrderDeskFixture.h"

#include "OwnNetwork.h"

void OrderDeskTest::SetUp() {
  REQUIRE_OWN_NETWORK();
}

bool OrderDeskTest::start(bool withServer) {
  // The server listens before start-up, whose connection it then accepts. Failing either step
  // returns false.
  if (withServer && !server.listen(orderdesk::kServerPort)) return false;
  const bool started = startApp("pOrderDesk", "ProcessConfig = pOrderDesk\n{\n  Foo = 1\n}\n",
                                orderdesk::Output{out.stream(), err.stream()});
  if (withServer && !server.accept(kPatience)) return false;
  return started;
}
