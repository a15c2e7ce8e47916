// A stand-in program on launch shell A under another program name.
#include "LaunchShellA.h"
#include "moos/MOOSApp.h"

namespace {
class ProbeApp : public CMOOSApp {};
}  // namespace

int main(int argc, char* argv[]) {
  return launchShellA<ProbeApp>(argc, argv, "pModeLedger");
}
