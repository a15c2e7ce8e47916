/*
 * Checks launch shell B. parseLaunchCommandB reads argc and argv into a LaunchCommandB holding a
 * mission file and a run command, writing the text of each switch it meets to a stream.
 * printLaunchBannerB writes the start banner, runLaunchShellB hands the command to an
 * application's Run, and launchShellB does all three in that order. CommandLine builds a real argv
 * from strings, and RecordingApp stands in for the application, so the test sees what Run was
 * given.
 */
#include "LaunchShellB.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// argv built from texts (the shell never writes to it).
class CommandLine {
 public:
  explicit CommandLine(std::vector<std::string> words) : m_words(std::move(words)) {
    // argv points into the strings m_words owns. The words never change afterwards, so the
    // pointers stay valid, but a copy of a CommandLine would still point into the original's
    // words.
    for (std::string& word : m_words) m_argv.push_back(word.data());
    // A trailing null, as in a real argv; argc does not count it.
    m_argv.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(m_words.size()); }
  char** argv() { return m_argv.data(); }

 private:
  std::vector<std::string> m_words;
  std::vector<char*> m_argv;
};

// words is the whole argv, program word first; printed is everything the parser writes to its
// stream.
struct ArgumentCase {
  std::vector<std::string> words;
  std::string mission_file;
  std::string run_command;
  std::string printed;
};

TEST(LaunchShellB, ArgumentTable) {
  // With no name given, the run command is the program word. Upper-case switches are not switches,
  // so in "-V -H x.moos" "-H" becomes the run command. A word holding ".moos" in lower case, even
  // "b.moos++", is the mission file, and "--alias=" leaves the run command empty. The last row
  // shows each switch printing its own line while parsing goes on past it: nine switches give nine
  // lines.
  const ArgumentCase cases[] = {
      {{"pSortieWatch", "mission.moos"}, "mission.moos", "pSortieWatch", ""},
      {{"pSortieWatch", "mission.moos", "pSortieWatch_2"}, "mission.moos", "pSortieWatch_2", ""},
      {{"pSortieWatch", "--alias=pSortieWatch_2", "mission.moos"},
       "mission.moos",
       "pSortieWatch_2",
       ""},
      {{"pSortieWatch", "--alias=one", "mission.moos", "two"}, "mission.moos", "one", ""},
      {{"pSortieWatch", "--alias=one", "two"}, "", "two", ""},  // the later one wins
      {{"pSortieWatch", "-v", "mission.moos"}, "mission.moos", "pSortieWatch", " Version : 0.01\n"},
      {{"pSortieWatch", "mission.moos", "-v"}, "mission.moos", "pSortieWatch", " Version : 0.01\n"},
      {{"pSortieWatch", "MISSION.MOOS"}, "", "pSortieWatch", ""},
      {{"pSortieWatch", "-h"}, "", "pSortieWatch", " Low leave Control for UUV \n"},
      {{"pSortieWatch", "mission.moos", "--moos_port=9001"},
       "mission.moos",
       "--moos_port=9001",
       ""},
      {{"pSortieWatch", "a.moos", "b.moos++"}, "b.moos++", "pSortieWatch", ""},
      {{"pSortieWatch", "-V", "-H", "x.moos"}, "x.moos", "-H", ""},  // case counts
      {{"pSortieWatch", "--alias="}, "", "", ""},
      {{"pBenchBoard", "--version", "-version", "-e", "--example", "-example", "-i", "--interface",
        "--help", "-help"},
       "",
       "pBenchBoard",
       " Version : 0.01\n Version : 0.01\n example : NULL\n example : NULL\n example : NULL\n"
       " UUV Motion Control \n UUV Motion Control \n Low leave Control for UUV \n"
       " Low leave Control for UUV \n"},
  };
  for (const ArgumentCase& c : cases) {
    CommandLine line(c.words);
    std::ostringstream out;
    const LaunchCommandB command = parseLaunchCommandB(line.argc(), line.argv(), out);
    const std::string what = ::testing::PrintToString(c.words);
    EXPECT_EQ(command.mission_file, c.mission_file) << what;
    EXPECT_EQ(command.run_command, c.run_command) << what;
    EXPECT_EQ(out.str(), c.printed) << what;
  }
}

TEST(LaunchShellB, NoArgumentsAtAll) {
  std::ostringstream out;
  // argc 0 with a null argv leaves both fields empty: with no program word there is no default run
  // command.
  const LaunchCommandB command = parseLaunchCommandB(0, nullptr, out);
  EXPECT_EQ(command.run_command, "");
  EXPECT_EQ(command.mission_file, "");
}

TEST(LaunchShellB, BannerBytes) {
  std::ostringstream with_mission;
  // The banner begins with an extra escape sequence only when the mission file is empty; both
  // forms end with the same escape sequence and a newline.
  printLaunchBannerB({"bench.moos", "pBenchBoard"}, "Emulator launching as ", with_mission);
  EXPECT_EQ(with_mission.str(), "Emulator launching as pBenchBoard\n\x1b[0m\n");

  std::ostringstream without_mission;
  printLaunchBannerB({"", "pBenchBoard"}, "Emulator launching as ", without_mission);
  EXPECT_EQ(without_mission.str(), "\x1b[32mEmulator launching as pBenchBoard\n\x1b[0m\n");
}

// Stands in for an application: records what Run is given.
struct RecordingApp {
  // Records its arguments and returns false, the result the shell is expected to turn into exit
  // status 1.
  bool Run(const std::string& name, const std::string& mission, int argc, char* argv[]) {
    run_name = name;
    run_mission = mission;
    run_argc = argc;
    run_argv = argv;
    return false;
  }
  std::string run_name;
  std::string run_mission;
  int run_argc = -1;
  char** run_argv = nullptr;
};

TEST(LaunchShellB, RunGetsTheWholeCommandLineAndItsReturnIsAFailure) {
  CommandLine line({"pBenchBoard", "bench.moos", "pBenchBoard_2", "--moos_port=9001"});
  std::ostringstream out;
  const LaunchCommandB command = parseLaunchCommandB(line.argc(), line.argv(), out);
  RecordingApp app;
  // Run gets the run command as the name, the mission file, and the very argc and argv the shell
  // was given, the same pointer rather than a filtered copy.
  EXPECT_EQ(runLaunchShellB(app, command, line.argc(), line.argv()), 1);
  EXPECT_EQ(app.run_name, "pBenchBoard_2");
  EXPECT_EQ(app.run_mission, "bench.moos");
  EXPECT_EQ(app.run_argc, 4);
  EXPECT_EQ(app.run_argv, line.argv());
}

TEST(LaunchShellB, OneLineMainPrintsSwitchesThenBannerAndReturnsOne) {
  CommandLine line({"pDriveLooper", "-i"});
  std::ostringstream out;
  // The switch text comes before the banner. With no mission file the banner carries the leading
  // escape sequence, and the run command comes from the program word pDriveLooper.
  EXPECT_EQ(
      launchShellB<RecordingApp>(line.argc(), line.argv(), "pDriveLoopMk2 launching as ", out), 1);
  EXPECT_EQ(out.str(),
            " UUV Motion Control \n\x1b[32mpDriveLoopMk2 launching as pDriveLooper\n\x1b[0m\n");
}

}  // namespace
