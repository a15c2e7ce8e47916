/*
 * Starts the emulator through the shared launch shell with its launch banner.
 */
#include "Emulator.h"
#include "LaunchShellB.h"

int main(int argc, char* argv[]) {
  return launchShellB<Emulator>(argc, argv, "Emulator launching as ");
}
