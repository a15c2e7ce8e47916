#include "OrderDeskFixture.h"

#include "ProcessSupport.h"

namespace {

std::string g_isolationError;
const bool g_isolated = testsupport::EnterOwnNetworkNamespace(&g_isolationError);

}  // namespace

bool enterTestNamespace(std::string* why) {
  *why = g_isolationError;
  return g_isolated;
}

void OrderDeskTest::SetUp() {
  if (!g_isolated) GTEST_SKIP() << "no network namespace: " << g_isolationError;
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
  if (withServer && !server.accept(kPatience)) return false;
  return started;
}
