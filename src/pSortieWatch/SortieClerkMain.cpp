/*
 * Runs SortieClerk through launchShellB with the command-line arguments and a launch banner.
 */
#include "LaunchShellB.h"
#include "SortieClerk.h"

int main(int argc, char* argv[]) {
  return launchShellB<SortieClerk>(argc, argv, "pSortieClerk launching as ");
}
