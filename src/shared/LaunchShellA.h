// Launch shell A: the command line, help texts and launch banner shared by six programs. A
// program's main is one line:
//
//   int main(int argc, char* argv[]) { return launchShellA<HullLink>(argc, argv, "pHullLink"); }
#pragma once

#include <string>
#include <vector>

namespace launcha {

enum class LaunchAction { Run, Help, Example, Interface, Version };

struct LaunchRequest {
  LaunchAction action = LaunchAction::Run;
  std::string missionFile;
  std::string processName;
};

// Reads the command-line words (args[0] is the command itself). The first information switch
// met decides the action; without a mission file the action is Help.
LaunchRequest parseLaunchArguments(const std::vector<std::string>& args);
LaunchRequest parseLaunchArguments(int argc, char* argv[]);

void showSynopsis(const std::string& program);
[[noreturn]] void showHelpAndExit(const std::string& program);
[[noreturn]] void showExampleConfigAndExit(const std::string& program);
[[noreturn]] void showInterfaceAndExit(const std::string& program);
[[noreturn]] void showReleaseInfoAndExit(const std::string& program);

// Carries out an information action (prints its text, ends the process with status 0); returns
// only for LaunchAction::Run.
void performInformationAction(const LaunchRequest& request, const std::string& program);
// The green "<program> launching as <name>" line and the empty line after it.
void printLaunchBanner(const std::string& program, const std::string& processName);
// Ends the process as the stop signal `signal` would have ended it, once the application has
// stopped in order (CMOOSApp::SetStopOnSignal); returns at once for 0.
void endAsStopped(int signal);

}  // namespace launcha

// Runs the program: information switches print and exit with 0; otherwise the application is
// constructed and run. The run loop returns only when start-up failed, so the result is then 1,
// or, for an application that stops in order on a stop signal, after the signal: the
// application is destroyed first, then the process ends as that signal ends it.
template <typename Application>
int launchShellA(int argc, char* argv[], const std::string& program) {
  const launcha::LaunchRequest request = launcha::parseLaunchArguments(argc, argv);
  launcha::performInformationAction(request, program);
  launcha::printLaunchBanner(program, request.processName);
  int stopSignal = 0;
  {
    Application app;
    app.Run(request.processName, request.missionFile);
    stopSignal = app.StopSignal();
  }
  launcha::endAsStopped(stopSignal);
  return 1;
}
