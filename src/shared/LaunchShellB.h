// Launch shell B: the main of pSortieWatch, pDriveLooper and pBenchBoard. It reads the command
// line, prints the launch banner and hands the application object and the whole command line
// to the run loop, so the platform's "--moos_" switches work too. Each program's main is one
// line, e.g.
//
//   int main(int argc, char* argv[]) {
//     return launchShellB<Emulator>(argc, argv, "Emulator launching as ");
//   }
#pragma once

#include <iostream>
#include <ostream>
#include <string>

// What the command line names: the mission file ("" when none) and the process name.
struct LaunchCommandB {
  std::string mission_file;
  std::string run_command;
};

// Reads the arguments in order. An information switch prints its one line on `out` and the
// parse goes on; an argument ending in ".moos" or ".moos++" is the mission file; "--alias=NAME"
// and, failing those, the second argument name the process; later arguments win.
LaunchCommandB parseLaunchCommandB(int argc, char* argv[], std::ostream& out);

// The banner: green when no mission file was named, the banner text and the process name, then
// the plain colour and an empty line.
void printLaunchBannerB(const LaunchCommandB& command, const std::string& banner,
                        std::ostream& out);

// Runs `app` under the command line. The run loop returns only when start-up failed (or, with
// quit-on-failure, when a step failed), so reaching the end is a failure: the result is 1.
template <typename App>
int runLaunchShellB(App& app, const LaunchCommandB& command, int argc, char* argv[]) {
  app.Run(command.run_command, command.mission_file, argc, argv);
  return 1;
}

template <typename App>
int launchShellB(int argc, char* argv[], const std::string& banner, std::ostream& out = std::cout) {
  const LaunchCommandB command = parseLaunchCommandB(argc, argv, out);
  printLaunchBannerB(command, banner, out);
  App app;
  return runLaunchShellB(app, command, argc, argv);
}
