/*
 * Starts the board link application through launch shell A under its program name.
 */
#include "HullLink.h"
#include "HullLink_Info.h"
#include "LaunchShellA.h"

int main(int argc, char* argv[]) {
  return launchShellA<HullLink>(argc, argv, hulllink::kProgramName);
}
