/*
 * argc counts the program name, so only argv[1] and argv[2] are ever read as arguments.
 */
#include "OrderDeskCommandLine.h"

namespace orderdesk {

CommandLine parseCommandLine(int argc, const char* const argv[]) {
  CommandLine line;
  if (argc == 2 || argc == 3) line.missionFile = argv[1];
  if (argc == 3) line.processName = argv[2];
  return line;
}

}  // namespace orderdesk
