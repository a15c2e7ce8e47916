#include "HullLink.h"
#include "LaunchShellA.h"

int main(int argc, char* argv[]) {
  return launchShellA<HullLink>(argc, argv, "pHullLink");
}
