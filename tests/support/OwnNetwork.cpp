#include "OwnNetwork.h"

#include "ProcessSupport.h"

namespace testsupport {

namespace {
struct Isolation {
  Isolation() { entered = EnterOwnNetworkNamespace(&problem); }
  bool entered = false;
  std::string problem;
};

// Entered during static initialisation, before main starts any thread.
const Isolation& TheIsolation() {
  static const Isolation isolation;
  return isolation;
}
const bool kEnteredAtStart = TheIsolation().entered;
}  // namespace

bool HasOwnNetwork() {
  return TheIsolation().entered;
}

const std::string& OwnNetworkProblem() {
  return TheIsolation().problem;
}

}  // namespace testsupport
