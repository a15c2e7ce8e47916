/*
 * Runs the logger class through launch shell A under its program name.
 */
#include "LaunchShellA.h"
#include "LogVault.h"
#include "LogVault_Info.h"

int main(int argc, char* argv[]) {
  return launchShellA<LogVault>(argc, argv, logvault::kProgramName);
}
