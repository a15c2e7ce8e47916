/*
 * Checks how launcha::parseLaunchArguments turns a command line into a LaunchRequest holding an
 * action, a mission file and a process name. Each table row lists the words after the program's
 * own word, which the test puts first, as a real argv has it. A second test feeds an empty
 * argc/argv pair.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LaunchShellA.h"

namespace {

using launcha::LaunchAction;

struct Case {
  std::vector<std::string> args;  // after the command's own word, "./pHullLink"
  LaunchAction action;
  std::string mission;
  std::string name;
};

// Rows fix the rules by example. A word holding ".moos" in lower case is the mission, so "a.MOOS"
// alone asks for help while "--alias=p.moos" is a mission, and a later such word ("b.moos++")
// replaces an earlier one. "-interface" with one dash is no switch and becomes the name. Of
// "a.moos x y z" only x is the name, and "--alias=" leaves the name empty.
TEST(LaunchArguments, Table) {
  const std::string self = "./pHullLink";
  const std::vector<Case> cases{
      {{}, LaunchAction::Help, "", self},
      {{"myname"}, LaunchAction::Help, "", self},
      {{"a.moos"}, LaunchAction::Run, "a.moos", self},
      {{"a.moos", "-h"}, LaunchAction::Help, "a.moos", self},
      {{"a.moos", "--help"}, LaunchAction::Help, "a.moos", self},
      {{"-help", "a.moos"}, LaunchAction::Help, "", self},
      {{"-v", "a.moos"}, LaunchAction::Version, "", self},
      {{"a.moos", "--version"}, LaunchAction::Version, "a.moos", self},
      {{"-version"}, LaunchAction::Version, "", self},
      {{"-e"}, LaunchAction::Example, "", self},
      {{"--example", "-h"}, LaunchAction::Example, "", self},
      {{"-example"}, LaunchAction::Example, "", self},
      {{"-i"}, LaunchAction::Interface, "", self},
      {{"--interface"}, LaunchAction::Interface, "", self},
      {{"a.moos", "myname"}, LaunchAction::Run, "a.moos", "myname"},
      {{"myname", "a.moos"}, LaunchAction::Run, "a.moos", self},
      {{"a.moos", "b.moos++"}, LaunchAction::Run, "b.moos++", self},
      {{"a.moos", "--alias=x"}, LaunchAction::Run, "a.moos", "x"},
      {{"--alias=x", "y", "a.moos"}, LaunchAction::Run, "a.moos", "y"},
      {{"--alias=p.moos"}, LaunchAction::Run, "--alias=p.moos", self},
      {{"a.MOOS"}, LaunchAction::Help, "", self},
      {{"a.moos", "-interface"}, LaunchAction::Run, "a.moos", "-interface"},
      {{"a.moos", "x", "y", "z"}, LaunchAction::Run, "a.moos", "x"},
      {{"a.moos", "--moos_port=9001"}, LaunchAction::Run, "a.moos", "--moos_port=9001"},
      {{"a.moos", "x", "--moos_port=9001"}, LaunchAction::Run, "a.moos", "x"},
      {{"--alias="}, LaunchAction::Help, "", ""},
  };
  for (const Case& c : cases) {
    // The program's own word comes first, so it is the default name, as the rows with self expect.
    std::vector<std::string> argv{self};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const launcha::LaunchRequest request = launcha::parseLaunchArguments(argv);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(request.action, c.action) << shown;
    // Version, Example and Interface rows are checked for their action only; their mission and
    // name are not compared.
    if (c.action == LaunchAction::Run || c.action == LaunchAction::Help) {
      EXPECT_EQ(request.missionFile, c.mission) << shown;
      EXPECT_EQ(request.processName, c.name) << shown;
    }
  }
}

TEST(LaunchArguments, EmptyCommandLine) {
  // The (argc, argv) form with no words at all gives help and an empty name, since there is no
  // program word to default to.
  const launcha::LaunchRequest request = launcha::parseLaunchArguments(0, nullptr);
  EXPECT_EQ(request.action, LaunchAction::Help);
  EXPECT_EQ(request.processName, "");
}

}  // namespace
