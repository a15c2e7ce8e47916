/*
 * Runs an OrderDesk under the parsed process name and mission file, and returns 0 once Run
 * returns.
 */
#include "OrderDesk.h"
#include "OrderDeskCommandLine.h"

int main(int argc, char* argv[]) {
  const orderdesk::CommandLine line = orderdesk::parseCommandLine(argc, argv);
  OrderDesk app;
  app.Run(line.processName, line.missionFile);
  return 0;
}
