// Runs two programs built on launch shell A and compares what they print, byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "mbutil/ReleaseInfo.h"

namespace {

// name is what the program calls itself: it picks the golden files and is expected in the banner
// and release text. path is the executable to start.
struct Program {
  std::string name;
  std::string path;
};

// Both programs are held to the same expectations; the second is the probe built on launch shell A
// under the name pModeLedger, at a path the build defines.
std::vector<Program> programs() {
  return {{"pHullLink", testsupport::BinPath("pHullLink")}, {"pModeLedger", LAUNCH_PROBE_PATH}};
}

std::string golden(const std::string& program, const std::string& text) {
  // Golden texts are named <program>.<text>.txt in LAUNCH_GOLDEN_DIR, so the help output of
  // pHullLink is compared with pHullLink.help.txt.
  return testsupport::ReadFile(std::string(LAUNCH_GOLDEN_DIR) + "/" + program + "." + text +
                               ".txt");
}

// Runs the program and returns its output; *status gets the exit status (-1 if it did not exit).
std::string run(const Program& program, const std::vector<std::string>& args, int* status,
                const std::string& argv0 = "") {
  // The child's output goes to a new temporary file, which is read back after the wait and then
  // deleted.
  const std::string log = testsupport::WriteTempFile("", ".log");
  testsupport::ChildProcess child;
  EXPECT_TRUE(child.Start(program.path, args, log, argv0));
  int wait = 0;
  EXPECT_TRUE(child.Wait(30, &wait));
  *status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  const std::string output = testsupport::ReadFile(log);
  std::remove(log.c_str());
  return output;
}

// Each information switch must print exactly its golden text and exit with 0, with or without a
// mission file beside it; "myname" alone also gives help.
TEST(LaunchShellOutput, InformationTextsAreExact) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  const std::vector<Case> cases{
      {{}, "help"},
      {{"-h"}, "help"},
      {{"a.moos", "--help"}, "help"},
      {{"myname"}, "help"},
      {{"-e"}, "example"},
      {{"--example", "a.moos"}, "example"},
      {{"-i"}, "interface"},
      {{"a.moos", "--interface"}, "interface"},
  };
  for (const Program& program : programs()) {
    for (const Case& c : cases) {
      int status = -1;
      const std::string output = run(program, c.args, &status);
      EXPECT_EQ(output, golden(program.name, c.text)) << program.name << " " << c.text;
      EXPECT_EQ(status, 0) << program.name << " " << c.text;
    }
  }
}

TEST(LaunchShellOutput, VersionPrintsTheReleaseBanner) {
  for (const Program& program : programs()) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-v"}, {"-v", "a.moos"}, {"a.moos", "--version"}}) {
      int status = -1;
      // The version output must equal releaseInfoText for the program's name with "gpl", whatever
      // words surround -v or --version.
      EXPECT_EQ(run(program, args, &status), releaseInfoText(program.name, "gpl"));
      EXPECT_EQ(status, 0);
    }
  }
}

TEST(LaunchShellOutput, BannerNamesTheProcessAndAFailedStartReturnsOne) {
  // The mission file is named in a new temporary directory that holds no such file, so start-up
  // fails once the banner has been printed.
  const std::string missing = testsupport::MakeTempDir() + "/absent.moos";
  struct Case {
    std::vector<std::string> args;
    std::string name;
  };
  const std::vector<Case> cases{
      {{missing}, "launched-as-self"},
      {{missing, "myname"}, "myname"},
      {{missing, "--alias=other"}, "other"},
      {{"first", missing}, "launched-as-self"},
  };
  for (const Program& program : programs()) {
    for (const Case& c : cases) {
      int status = -1;
      // The child is started as launched-as-self, so a row without a name of its own expects that
      // word in the banner; "first", standing before the mission, is not taken as the name.
      const std::string output = run(program, c.args, &status, "launched-as-self");
      const std::string banner =
          "\x1b[32m" + program.name + " launching as " + c.name + "\n\x1b[0m\n";
      // Only the banner's bytes are compared; whatever the failed start prints after it is not.
      EXPECT_EQ(output.substr(0, banner.size()), banner) << program.name << " " << c.name;
      EXPECT_EQ(status, 1) << "the run loop returns only when start-up failed";
    }
  }
}

}  // namespace
