/*
 * Runs TopsideLink under launch shell A with its program name.
 */
#include "LaunchShellA.h"
#include "TopsideLink.h"
#include "TopsideLink_Info.h"

int main(int argc, char* argv[]) {
  return launchShellA<TopsideLink>(argc, argv, topsidelink::kProgramName);
}
