// The launcher's command line: pAntler [--outdir=DIR] mission.moos
#pragma once

#include <string>
#include <vector>

namespace antler {

struct CommandLine {
  std::string mission;
  std::string output_folder = ".";  // --outdir=DIR
  bool help = false;                // -h, --help
  bool version = false;             // -v, --version
  std::string error;                // set when the line cannot be used
};

// Reads the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace antler
