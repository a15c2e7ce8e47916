/*
 * Runs the mode ledger class through launch shell A under its program name.
 */
#include "LaunchShellA.h"
#include "ModeLedger.h"
#include "ModeLedger_Info.h"

int main(int argc, char* argv[]) {
  return launchShellA<ModeLedger>(argc, argv, modeledger::kProgramName);
}
