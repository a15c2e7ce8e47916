// pAntler: starts the programs of a mission file's ANTLER block and stops them together.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AntlerBlock.h"
#include "CommandLine.h"
#include "Supervisor.h"
#include "mbutil/ReleaseInfo.h"
#include "moos/ProcessConfigReader.h"
#include "moos/ServerSettings.h"

namespace {

// Prints the reason to standard error after the program prefix and yields status 1, so every
// failed check in main can simply return it.
int Fail(const std::string& why) {
  std::fprintf(stderr, "pAntler: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The offset skips the program name; when argc is 0 it is 0, so the range stays empty instead of
  // starting past the end of argv.
  const antler::CommandLine line =
      antler::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  // Help is checked before version and before any parse error, so a line asking for help prints
  // only the usage and ends with status 0 even when it also holds a mistake.
  if (line.help) {
    std::fputs(antler::UsageText().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    showReleaseInfo("pAntler", "gpl");
    return 0;
  }
  // On a parse error the usage goes to standard error, followed by the reason, and the status is
  // 1.
  if (!line.error.empty()) {
    std::fputs(antler::UsageText().c_str(), stderr);
    return Fail(line.error);
  }

  CProcessConfigReader mission;
  if (!mission.SetFile(line.mission)) return Fail("cannot read the mission file " + line.mission);
  STRING_LIST block;
  if (!mission.GetConfiguration("ANTLER", block)) {
    return Fail("no ANTLER block in " + line.mission);
  }
  const antler::LaunchPlan plan = antler::ReadAntlerBlock(block);
  // Problems in the block are only printed; the launch fails only when they leave no program to
  // run.
  for (const std::string& problem : plan.problems) std::printf("pAntler: %s\n", problem.c_str());
  if (plan.entries.empty()) return Fail("the ANTLER block names no program to run");

  antler::SupervisorOptions options;
  options.mission = line.mission;
  MOOS::ServerSettings server;
  std::string error;
  if (!server.Read(mission, error)) return Fail(error);
  options.server_host = server.host;
  options.server_port = server.port;
  // An existing folder (EEXIST) is accepted, so repeated launches reuse the same output folder.
  if (mkdir(line.output_folder.c_str(), 0755) != 0 && errno != EEXIST) {
    return Fail("cannot make " + line.output_folder + ": " + std::strerror(errno));
  }
  char resolved[PATH_MAX];
  // The folder is resolved to an absolute path, so the folder handed to the Supervisor does not
  // depend on the working directory.
  if (!realpath(line.output_folder.c_str(), resolved)) {
    return Fail("cannot use " + line.output_folder + ": " + std::strerror(errno));
  }
  options.output_folder = resolved;
  std::printf("pAntler: the programs' outputs go to %s\n", resolved);
  // Flushed so this line reaches the terminal before anything the started programs write.
  std::fflush(stdout);

  antler::Supervisor supervisor(options);
  // The launcher's exit status is whatever the supervision returns.
  return supervisor.Run(plan);
}
