/*
 * Turns the command-line words into a LaunchRequest, prints the fixed help, example and interface
 * texts and the release information, and prints the launch banner. The header's launchShellA calls
 * these in order: parseLaunchArguments, then performInformationAction, which ends the process with
 * status 0 for every action but Run, then printLaunchBanner; after the application is destroyed,
 * endAsStopped ends the process as its stop signal would. The help and interface texts share
 * showTitle and showSynopsis, and their lines are padded to the 64-column width of the constants
 * below.
 */
#include "LaunchShellA.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "mbutil/MBUtils.h"
#include "mbutil/ReleaseInfo.h"

namespace launcha {

namespace {

// Each of these three lines is 64 columns wide: 64 blanks; 63 '=' and a blank; 36 '-' and 28
// blanks.
const std::string kBlankLine(64, ' ');
const std::string kRuleLine = std::string(63, '=') + " ";
const std::string kDashLine = std::string(36, '-') + std::string(28, ' ');

// The framed title that opens the help, example and interface texts.
void showTitle(const std::string& title) {
  blk(kBlankLine);
  blu(kRuleLine);
  blu(title);
  blu(kRuleLine);
  blk(kBlankLine);
}

}  // namespace

// Words are read left to right, and a later word overwrites an earlier one. For {"pHullLink",
// "m.moos", "pHullLink_2"}, word 1 is the mission file and word 2 the process name, so the action
// stays Run. An information switch returns at once, so words after it are never read. The process
// name is then still args[0] unless an earlier word set it.
LaunchRequest parseLaunchArguments(const std::vector<std::string>& args) {
  LaunchRequest request;
  if (!args.empty()) request.processName = args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-v" || arg == "--version" || arg == "-version") {
      request.action = LaunchAction::Version;
      return request;
    }
    if (arg == "-e" || arg == "--example" || arg == "-example") {
      request.action = LaunchAction::Example;
      return request;
    }
    if (arg == "-h" || arg == "--help" || arg == "-help") {
      request.action = LaunchAction::Help;
      return request;
    }
    if (arg == "-i" || arg == "--interface") {
      request.action = LaunchAction::Interface;
      return request;
    }
    if (strEnds(arg, ".moos") || strEnds(arg, ".moos++")) {
      request.missionFile = arg;
    } else if (strBegins(arg, "--alias=")) {
      // 8 is the length of "--alias=", so "--alias=pX_2" names the process "pX_2".
      request.processName = arg.substr(8);
    } else if (i == 2) {
      request.processName = arg;
    }
  }
  // Without a mission file there is nothing to run, even when a process name was given.
  if (request.missionFile.empty()) request.action = LaunchAction::Help;
  return request;
}

LaunchRequest parseLaunchArguments(int argc, char* argv[]) {
  std::vector<std::string> args;
  // A null entry becomes an empty word, so no std::string is built from a null pointer; an empty
  // word matches no switch and names no mission file.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return parseLaunchArguments(args);
}

// The header, a dash rule, one sentence line and four blank lines.
void showSynopsis(const std::string& program) {
  blk("SYNOPSIS:                                                       ");
  blk(kDashLine);
  blk("  The " + program + " application is used for               ");
  for (int i = 0; i < 4; ++i) blk(kBlankLine);
}

void showHelpAndExit(const std::string& program) {
  showTitle("Usage: " + program + " file.moos [OPTIONS]                   ");
  showSynopsis(program);
  blk(kBlankLine);
  blk("Options:                                                        ");
  mag("  --alias", "=<ProcessName>                                      ");
  blk("      Launch " + program + " with the given process name         ");
  blk("      rather than " + program + ".                           ");
  mag("  --example, -e                                                 ");
  blk("      Display example MOOS configuration block.                 ");
  mag("  --help, -h                                                    ");
  blk("      Display this help message.                                ");
  mag("  --interface, -i                                               ");
  blk("      Display MOOS publications and subscriptions.              ");
  mag("  --version,-v                                                  ");
  blk("      Display the release version of " + program + ".        ");
  blk(kBlankLine);
  blk("Note: If argv[2] does not otherwise match a known option,       ");
  blk("      then it will be interpreted as a run alias. This is       ");
  blk("      to support pAntler launching conventions.                 ");
  blk(kBlankLine);
  // std::exit(0) ends the process here, so the caller never resumes; this is why it is declared
  // [[noreturn]].
  std::exit(0);
}

void showExampleConfigAndExit(const std::string& program) {
  showTitle(program + " Example MOOS Configuration                   ");
  blk("ProcessConfig = " + program + "                              ");
  blk("{                                                               ");
  blk("  AppTick   = 4                                                 ");
  blk("  CommsTick = 4                                                 ");
  blk(kBlankLine);
  blk("}                                                               ");
  blk(kBlankLine);
  std::exit(0);
}

void showInterfaceAndExit(const std::string& program) {
  showTitle(program + " INTERFACE                                    ");
  showSynopsis(program);
  blk(kBlankLine);
  blk("SUBSCRIPTIONS:                                                  ");
  blk(kDashLine);
  blk("  NODE_MESSAGE = src_node=alpha,dest_node=bravo,var_name=FOO,   ");
  blk("                 string_val=BAR                                 ");
  blk(kBlankLine);
  blk("PUBLICATIONS:                                                   ");
  blk(kDashLine);
  blk("  Publications are determined by the node message content.      ");
  blk(kBlankLine);
  std::exit(0);
}

void showReleaseInfoAndExit(const std::string& program) {
  showReleaseInfo(program, "gpl");
  std::exit(0);
}

// No case needs a break except Run, because each other case calls a [[noreturn]] function.
void performInformationAction(const LaunchRequest& request, const std::string& program) {
  switch (request.action) {
    case LaunchAction::Help:
      showHelpAndExit(program);
    case LaunchAction::Example:
      showExampleConfigAndExit(program);
    case LaunchAction::Interface:
      showInterfaceAndExit(program);
    case LaunchAction::Version:
      showReleaseInfoAndExit(program);
    case LaunchAction::Run:
      break;
  }
}

// The second line resets the colour with termColor("") and leaves an empty line after the banner.
void printLaunchBanner(const std::string& program, const std::string& processName) {
  std::cout << termColor("green") << program << " launching as " << processName << std::endl;
  std::cout << termColor("") << std::endl;
}

void endAsStopped(int signal) {
  if (signal == 0) return;
  // The default action ends the process without flushing the streams.
  std::cout.flush();
  // fflush(nullptr) flushes every open C output stream, not only stdout.
  std::fflush(nullptr);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  // The run loop held the signal back: it ends the process once let through.
  sigset_t held;
  // Only this one signal is unblocked; the rest of the thread's mask is left as it was.
  sigemptyset(&held);
  sigaddset(&held, signal);
  pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

}  // namespace launcha
