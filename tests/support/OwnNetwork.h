// A test binary built with its own network (add_unit_test(... OWN_NETWORK), and every process
// test) enters a network namespace of its own before main, while it has one thread: only the
// loopback interface, up. Its fixed ports, restarted servers and reconnecting clients can then
// never meet another test binary's, however many run at once.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// True when this binary runs in a network namespace of its own.
bool HasOwnNetwork();
// Why it does not (empty when it does).
const std::string& OwnNetworkProblem();

}  // namespace testsupport

// Skips the current test unless the binary has its own network; for tests that use fixed ports
// or ports that come and go.
#define REQUIRE_OWN_NETWORK()                                                                  \
  do {                                                                                         \
    if (!testsupport::HasOwnNetwork())                                                         \
      GTEST_SKIP() << "no network namespace of its own: " << testsupport::OwnNetworkProblem(); \
  } while (false)
