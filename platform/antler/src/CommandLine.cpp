/*
 * Reads the arguments in order into a CommandLine. Help and version are flags, --outdir= sets the
 * output folder, and the first argument that is not a switch is the mission. An error from a later
 * argument replaces an earlier one.
 */
#include "CommandLine.h"

#include "mbutil/MBUtils.h"

namespace antler {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (const std::string& arg : args) {
    if (arg == "-h" || arg == "--help") {
      line.help = true;
    } else if (arg == "-v" || arg == "--version") {
      line.version = true;
    } else if (strBegins(arg, "--outdir=")) {
      // 9 is the length of "--outdir=".
      line.output_folder = arg.substr(9);
      if (line.output_folder.empty()) line.error = "--outdir= needs a folder";
    } else if (strBegins(arg, "-")) {
      line.error = "unknown switch " + arg;
    } else if (line.mission.empty()) {
      line.mission = arg;
    } else {
      line.error = "more than one mission file: " + arg;
    }
  }
  // A missing mission counts as an error only when nothing else accounts for the run, so "-h"
  // alone is accepted.
  if (line.mission.empty() && !line.help && !line.version && line.error.empty()) {
    line.error = "no mission file";
  }
  return line;
}

std::string UsageText() {
  return "Usage: pAntler [--outdir=DIR] mission.moos\n"
         "  Starts the programs of the mission file's ANTLER block: MOOSDB first (once it\n"
         "  accepts connections the others follow, in file order). They run in the current\n"
         "  folder; each program's output goes to DIR/<process name>.log (DIR: the current\n"
         "  folder by default).\n"
         "  Ctrl-C or SIGTERM stops them all.\n";
}

}  // namespace antler
