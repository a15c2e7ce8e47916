/*
 * Parses the command line for launch shell B and prints its banner. Unlike launch shell A, an
 * information switch does not end the process: it prints one line to the given stream and parsing
 * goes on, and the program is then launched as usual.
 */
#include "LaunchShellB.h"

#include "mbutil/MBUtils.h"

namespace {

// The line an information switch prints, or nullptr when the argument is not one.
const char* informationLine(const std::string& argument) {
  // The first matching group decides the line. Only "-i" and "--interface" select the interface
  // line.
  if (argument == "-v" || argument == "--version" || argument == "-version")
    return " Version : 0.01";
  if (argument == "-e" || argument == "--example" || argument == "-example")
    return " example : NULL";
  if (argument == "-h" || argument == "--help" || argument == "-help")
    return " Low leave Control for UUV ";
  if (argument == "-i" || argument == "--interface") return " UUV Motion Control ";
  return nullptr;
}

const std::string kAliasPrefix = "--alias=";

}  // namespace

// Null entries are skipped but still count as positions. For {"pX", "m.moos", "pX_2"}, the mission
// file is "m.moos" and the process name is "pX_2".
LaunchCommandB parseLaunchCommandB(int argc, char* argv[], std::ostream& out) {
  LaunchCommandB command;
  if (argc > 0 && argv[0] != nullptr) command.run_command = argv[0];
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    const std::string argument = argv[i];
    if (const char* line = informationLine(argument)) {
      out << line << "\n";
    } else if (strEnds(argument, ".moos") || strEnds(argument, ".moos++")) {
      command.mission_file = argument;
    } else if (strBegins(argument, kAliasPrefix)) {
      command.run_command = argument.substr(kAliasPrefix.size());
    } else if (i == 2) {
      command.run_command = argument;
    }
  }
  return command;
}

void printLaunchBannerB(const LaunchCommandB& command, const std::string& banner,
                        std::ostream& out) {
  // The banner is green only when no mission file was named.
  if (command.mission_file.empty()) out << termColor("green");
  out << banner << command.run_command << "\n";
  out << termColor("") << "\n";
  // Flushing makes the banner appear before anything the run loop writes.
  out.flush();
}
