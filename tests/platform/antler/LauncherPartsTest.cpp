// The launcher's command line, program search and child start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ProgramLocator.h"
#include "Spawn.h"

namespace {

// Each row gives ParseCommandLine one argument list. A row counts as usable when the parse leaves
// error empty, and only usable rows have their mission and folder checked. Rows show that --outdir
// may come before or after the mission, and that the folder is "." without it. An empty --outdir
// value, an unknown flag, a missing mission or a second mission file each leave an error.
TEST(CommandLine, Table) {
  struct Case {
    std::vector<std::string> args;
    std::string mission;
    std::string folder;
    bool usable;
  };
  const std::vector<Case> cases = {
      {{"m.moos"}, "m.moos", ".", true},
      {{"--outdir=runs/1", "m.moos"}, "m.moos", "runs/1", true},
      {{"m.moos", "--outdir=/tmp/x"}, "m.moos", "/tmp/x", true},
      {{}, "", ".", false},
      {{"--outdir=", "m.moos"}, "m.moos", "", false},
      {{"--bogus", "m.moos"}, "m.moos", ".", false},
      {{"a.moos", "b.moos"}, "a.moos", ".", false},
  };
  for (const Case& c : cases) {
    const antler::CommandLine line = antler::ParseCommandLine(c.args);
    // Streaming line.error makes a failing row print the parser's own message.
    EXPECT_EQ(line.error.empty(), c.usable) << line.error;
    if (c.usable) {
      EXPECT_EQ(line.mission, c.mission);
      EXPECT_EQ(line.output_folder, c.folder);
    }
  }
  // The help and version flags are checked apart from the table: only the flag is looked at, not
  // whether a mission is present.
  EXPECT_TRUE(antler::ParseCommandLine({"--help"}).help);
  EXPECT_TRUE(antler::ParseCommandLine({"-v"}).version);
}

// Each test gets a fresh temporary root holding three folders. own_ plays the folder beside the
// launcher, and first_ and second_ serve as search-list entries. TearDown removes the whole tree,
// so no test sees another's files.
class ProgramSearch : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the buffer must be a writable array; after
    // the call it holds the created path.
    char pattern[] = "/tmp/antler-search-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    own_ = root_ + "/own";
    first_ = root_ + "/first";
    second_ = root_ + "/second";
    for (const std::string& dir : {own_, first_, second_}) mkdir(dir.c_str(), 0755);
  }
  // The (void)! discards system's result without a warning about an ignored return value.
  void TearDown() override { (void)!system(("rm -rf '" + root_ + "'").c_str()); }

  // Writes a small shell script, then sets its mode, so a test can make a file that exists but
  // cannot run.
  static void MakeFile(const std::string& path, mode_t mode) {
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), mode);
  }

  std::string root_, own_, first_, second_;
};

TEST_F(ProgramSearch, BesideTheLauncherFirstThenPathInOrder) {
  // The leading, doubled and trailing colons put empty entries into the list; the lookups below
  // must still land on the named folders.
  const std::string path_list = ":" + first_ + "::" + second_ + ":";
  // Copies are added from lowest priority to highest, so each new one must take over: second_,
  // then first_ because it comes earlier in the list, then own_, which beats the list entirely.
  MakeFile(second_ + "/pA", 0755);
  EXPECT_EQ(antler::FindProgram("pA", own_, path_list), second_ + "/pA");
  MakeFile(first_ + "/pA", 0755);
  EXPECT_EQ(antler::FindProgram("pA", own_, path_list), first_ + "/pA");
  MakeFile(own_ + "/pA", 0755);
  EXPECT_EQ(antler::FindProgram("pA", own_, path_list), own_ + "/pA");
}

// A candidate is passed over unless it is an executable regular file. A 0644 file beside the
// launcher and a folder of the same name in first_ both lose to the runnable file in second_.
TEST_F(ProgramSearch, SkipsWhatCannotRun) {
  MakeFile(own_ + "/pA", 0644);           // not executable
  mkdir((first_ + "/pA").c_str(), 0755);  // a folder
  MakeFile(second_ + "/pA", 0755);
  EXPECT_EQ(antler::FindProgram("pA", own_, first_ + ":" + second_), second_ + "/pA");
  EXPECT_EQ(antler::FindProgram("pMissing", own_, first_ + ":" + second_), "");
  // root_/second/pA exists and is executable, yet a name with a slash finds nothing, so names are
  // never resolved as paths.
  EXPECT_EQ(antler::FindProgram("second/pA", root_, ""), "");  // only bare names
  EXPECT_EQ(antler::FindProgram("", own_, first_), "");
}

}  // namespace

namespace {

// Reads the whole file into a string; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits for the child and returns its raw wait status, so 0 means a normal exit with code 0. A pid
// of zero or below is not waited for and leaves -1.
int RunToEnd(const antler::SpawnResult& result) {
  int status = -1;
  if (result.pid > 0) waitpid(result.pid, &status, 0);
  return status;
}

// The program is /bin/sh but its first argument is "pShown", so $0 shows the bare name given, not
// the path. Standard output and standard error share the one file, in order. The last argument
// truncates the file when true and appends when false, as the second and third runs show.
TEST_F(ProgramSearch, SpawnedProgramWritesToItsFileUnderItsBareName) {
  const std::string output = root_ + "/out.log";
  const antler::SpawnResult first = antler::SpawnProgram(
      "/bin/sh", {"pShown", "-c", "echo $0; echo err >&2; read x || echo eof"}, output, true);
  ASSERT_GT(first.pid, 0) << first.error;
  EXPECT_EQ(RunToEnd(first), 0);  // standard input is /dev/null: read ends at once
  EXPECT_EQ(ReadAll(output), "pShown\nerr\neof\n");

  EXPECT_EQ(RunToEnd(antler::SpawnProgram("/bin/sh", {"sh", "-c", "echo more"}, output, false)), 0);
  EXPECT_EQ(ReadAll(output), "pShown\nerr\neof\nmore\n");
  EXPECT_EQ(RunToEnd(antler::SpawnProgram("/bin/sh", {"sh", "-c", "echo new"}, output, true)), 0);
  EXPECT_EQ(ReadAll(output), "new\n");
}

TEST_F(ProgramSearch, AFailedExecIsReportedNotStarted) {
  const std::string garbage = own_ + "/pGarbage";
  std::ofstream(garbage) << "\x7f\x01not a program";
  chmod(garbage.c_str(), 0755);
  // A start that fails inside the child comes back from SpawnProgram as pid -1 with an error
  // naming the program, not as the pid of a child that has already died.
  const antler::SpawnResult result =
      antler::SpawnProgram(garbage, {"pGarbage"}, root_ + "/g.log", true);
  EXPECT_EQ(result.pid, -1);
  EXPECT_NE(result.error.find("pGarbage"), std::string::npos) << result.error;

  // An output file in a folder that does not exist makes the start fail in the same way.
  const antler::SpawnResult no_folder =
      antler::SpawnProgram("/bin/sh", {"sh"}, root_ + "/missing/x.log", true);
  EXPECT_EQ(no_folder.pid, -1);
  EXPECT_FALSE(no_folder.error.empty());
}

}  // namespace
