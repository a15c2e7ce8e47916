/*
 * Starts the DriveLooper application through launchShellB with its launch banner.
 */
#include "DriveLooper.h"
#include "LaunchShellB.h"

int main(int argc, char* argv[]) {
  return launchShellB<DriveLooper>(argc, argv, "pDriveLoopMk2 launching as ");
}
