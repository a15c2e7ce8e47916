// uPokeDB and uWatch against the real MOOSDB on loopback.
#include <gtest/gtest.h>

#include "ProcessFixture.h"

namespace {

using bustest::kPatience;
using testsupport::ChildProcess;

// Fixture for running the tools as child processes against the bus that SetUpProcesses starts
// before each test; StartTool gives every tool the running server's mission file as its first
// argument and its own empty temporary .log file for output.
class Tools : public testsupport::ProcessFixture {
 protected:
  // The bus must be up before any tool starts, because a poke with no MOOSDB exits with status 1,
  // as the failure test shows.
  void SetUpProcesses() override { startBus(); }

  bool StartTool(ChildProcess& tool, const std::string& program,
                 std::vector<std::string> arguments) {
    // The argument list is taken by value, so putting the mission path at its front leaves the
    // caller's list unchanged.
    arguments.insert(arguments.begin(), server.MissionPath());
    return tool.Start(testsupport::BinPath(program), arguments,
                      testsupport::WriteTempFile("", ".log"));
  }
};

// Covers each poke form: a number such as -2.5e1 posts the double -25, ':=' forces "12" to be
// text, only the first '=' splits, so "a=b" is the value of P_EQ, and "P_EMPTY=" posts an empty
// text.
TEST_F(Tools, PokeSendsNumbersTextsAndForcedTextsBeforeExiting) {
  ASSERT_TRUE(observer.Subscribe({"P_NUM", "P_TEXT", "P_FORCED", "P_EQ", "P_EMPTY"}));
  ChildProcess poke;
  ASSERT_TRUE(
      StartTool(poke, "uPokeDB",
                {"P_NUM=-2.5e1", "P_TEXT=hello world", "P_FORCED:=12", "P_EQ=a=b", "P_EMPTY="}));
  // Every posting must carry this source name, made from "uPokeDB_" and the tool's process id.
  std::string source = "uPokeDB_" + std::to_string(poke.Pid());
  ASSERT_EQ(poke.ExitCode(kPatience), 0) << poke.Output();
  // Everything was confirmed before the exit, so it is here (or on its way to this client).
  ASSERT_TRUE(observer.WaitForCount("P_EMPTY", 1, kPatience));
  struct Expected {
    const char* key;
    bool is_number;
    double number;
    const char* text;
  } table[] = {{"P_NUM", true, -25, ""},
               {"P_TEXT", false, 0, "hello world"},
               {"P_FORCED", false, 0, "12"},
               {"P_EQ", false, 0, "a=b"},
               {"P_EMPTY", false, 0, ""}};
  for (const Expected& row : table) {
    auto got = observer.ReceivedOf(row.key);
    // Exactly one posting per key, so a variable poked twice would fail here.
    ASSERT_EQ(got.size(), 1u) << row.key;
    EXPECT_EQ(got[0].IsDouble(), row.is_number) << row.key;
    // Each row checks both fields: texts must read 0 as a double, and the number must read as an
    // empty string.
    EXPECT_EQ(got[0].GetDouble(), row.number) << row.key;
    EXPECT_EQ(got[0].GetString(), row.text) << row.key;
    EXPECT_EQ(got[0].GetSource(), source);
  }
}

// Three ways to fail, each with exit status 1 and a message naming the cause: a malformed
// argument, a mission file that cannot be read (started directly, so no real mission path is put
// in front), and no server at all.
TEST_F(Tools, PokeFailsClearlyOnBadArgumentsAndWithoutServer) {
  ChildProcess bad;
  ASSERT_TRUE(StartTool(bad, "uPokeDB", {"NO_EQUALS_SIGN"}));
  EXPECT_EQ(bad.ExitCode(kPatience), 1);
  EXPECT_NE(bad.Output().find("not a VAR=value poke"), std::string::npos) << bad.Output();

  ChildProcess missing;
  ASSERT_TRUE(missing.Start(testsupport::BinPath("uPokeDB"), {"/nonexistent/m.moos", "A=1"},
                            testsupport::WriteTempFile("", ".log")));
  EXPECT_EQ(missing.ExitCode(kPatience), 1);
  EXPECT_NE(missing.Output().find("cannot read the mission file"), std::string::npos);

  // The server is killed only here, because the first two cases fail before any connection is
  // needed.
  server.Kill();
  ChildProcess orphan;
  ASSERT_TRUE(StartTool(orphan, "uPokeDB", {"A=1"}));
  EXPECT_EQ(orphan.ExitCode(kPatience), 1);
  EXPECT_NE(orphan.Output().find("no MOOSDB"), std::string::npos) << orphan.Output();
}

// The first watcher counts postings of two keys until it has 3; the second stops after its first
// W_B posting.
TEST_F(Tools, WatchPrintsOneLinePerPostingUntilTheCount) {
  ChildProcess first, second;
  ASSERT_TRUE(StartTool(first, "uWatch", {"W_A", "W_B", "--count=3"}));
  ASSERT_TRUE(StartTool(second, "uWatch", {"W_B", "--count=1"}));
  // Postings made before the server has a watcher's subscriptions would never reach it.
  auto watching = [](ChildProcess& tool) {
    // The line each watcher prints once its subscriptions are in place; it starts with the
    // watcher's name and pid.
    return "uWatch_" + std::to_string(tool.Pid()) + ": watching ";
  };
  ASSERT_TRUE(bustest::WaitForLine(first, watching(first), kPatience)) << first.Output();
  ASSERT_TRUE(bustest::WaitForLine(second, watching(second), kPatience)) << second.Output();
  ASSERT_TRUE(observer.PostText("W_OTHER", "not watched"));
  ASSERT_TRUE(observer.PostText("W_A", "line one\nline\ttwo", 1234.5));
  ASSERT_TRUE(observer.PostNumber("W_B", 0.1, 1235));
  ASSERT_TRUE(observer.PostText("W_A", "last", 1236));
  EXPECT_EQ(first.ExitCode(kPatience), 0) << first.Output();
  EXPECT_EQ(second.ExitCode(kPatience), 0) << second.Output();

  // All posted times lie between 1234.5 and 1236, so lines starting with "123" are exactly the
  // posting lines, and the watching line is left out.
  auto lines = bustest::LinesStartingWith(first.Output(), "123");
  ASSERT_EQ(lines.size(), 3u) << first.Output();
  // Times are printed with six decimals and "tester" is the posting source; the newline and tab
  // inside the text are printed escaped, which keeps each posting on one line.
  EXPECT_EQ(lines[0], "1234.500000 tester W_A = line one\\nline\\ttwo");
  EXPECT_EQ(lines[1], "1235.000000 tester W_B = 0.1");
  EXPECT_EQ(lines[2], "1236.000000 tester W_A = last");
  EXPECT_EQ(first.Output().find("W_OTHER"), std::string::npos);
  EXPECT_EQ(bustest::LinesStartingWith(second.Output(), "1235.000000 tester W_B = 0.1").size(), 1u)
      << second.Output();
}

TEST_F(Tools, WatchStartsWithTheCurrentValueOfAPokedVariable) {
  ChildProcess poke, watch;
  ASSERT_TRUE(StartTool(poke, "uPokeDB", {"W_POKED:=before"}));
  const std::string poker = "uPokeDB_" + std::to_string(poke.Pid());
  ASSERT_EQ(poke.ExitCode(kPatience), 0) << poke.Output();  // confirmed: the server has the value
  // W_UNWRITTEN has never been written, so the count of 2 is met by W_POKED's current value plus
  // the posting made after the watcher starts.
  ASSERT_TRUE(StartTool(watch, "uWatch", {"W_POKED", "W_UNWRITTEN", "--count=2"}));
  ASSERT_TRUE(bustest::WaitForLine(watch, "uWatch_" + std::to_string(watch.Pid()) + ": watching ",
                                   kPatience))
      << watch.Output();
  ASSERT_TRUE(observer.PostText("W_POKED", "after", 4321));
  EXPECT_EQ(watch.ExitCode(kPatience), 0) << watch.Output();
  auto postings = bustest::WatchedPostings(watch.Output());
  ASSERT_EQ(postings.size(), 2u) << watch.Output();
  EXPECT_EQ(postings[0].source, poker);
  EXPECT_EQ(postings[0].key, "W_POKED");
  EXPECT_EQ(postings[0].value, "before");
  // The handed current value keeps the poke's own time, which is not the time 4321 used for the
  // later posting.
  EXPECT_NE(postings[0].time, 4321);
  EXPECT_EQ(postings[1].source, "tester");
  EXPECT_EQ(postings[1].value, "after");
  EXPECT_EQ(postings[1].time, 4321);
}

// When the timeout ends a watch with its count not met, it exits 1 and reports how many postings
// it got; with no count set, the same timeout is a normal end with status 0.
TEST_F(Tools, WatchTimeOutEndsItWithStatusByCount) {
  ChildProcess counted, plain;
  ASSERT_TRUE(StartTool(counted, "uWatch", {"W_NEVER", "--count=2", "--timeout=1"}));
  ASSERT_TRUE(StartTool(plain, "uWatch", {"W_NEVER", "--timeout=1"}));
  EXPECT_EQ(counted.ExitCode(kPatience), 1) << counted.Output();
  EXPECT_NE(counted.Output().find("0 of 2 postings"), std::string::npos) << counted.Output();
  EXPECT_EQ(plain.ExitCode(kPatience), 0) << plain.Output();
}

}  // namespace
