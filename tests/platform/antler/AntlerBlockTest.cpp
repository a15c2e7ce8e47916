/*
 * Checks how the launcher reads its block. A table of Run values goes through ParseRunValue, and
 * each value is either accepted with a program and an alias or refused with a non-empty reason.
 * ReadAntlerBlock then turns whole lines into a plan of entries, problems and a pause between
 * launches. LaunchOrder reorders that plan so the server comes first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AntlerBlock.h"

namespace {

// program and alias are compared only when ok is true; refused cases leave them empty.
struct RunCase {
  std::string value;
  bool ok;
  std::string program;
  std::string alias;
};

TEST(RunValue, Table) {
  const std::vector<RunCase> cases = {
      {"MOOSDB @ NewConsole = false", true, "MOOSDB", "MOOSDB"},
      {"pDriveLooper @ NewConsole = false ~ pDriveLoop", true, "pDriveLooper", "pDriveLoop"},
      {"pA", true, "pA", "pA"},
      {"  pA  ", true, "pA", "pA"},
      {"pA @ NewConsole = true ~", true, "pA", "pA"},  // an empty alias keeps the name
      {"pA @ ~ pB", true, "pA", "pB"},
      {"pA@~pB", true, "pA", "pB"},
      {"pA @ ~ pB~pC", true, "pA", "pB~pC"},  // everything after the first "~"
      {"pA @ ~ pB ~ pC", false, "", ""},      // ... and a process name holds no blanks
      {"pA ~ pB", false, "", ""},             // no "@": the whole value is the name
      {"", false, "", ""},
      {"@ NewConsole = false ~ pB", false, "", ""},
      {"../bin/pA @ NewConsole = false", false, "", ""},
      {"/usr/bin/pA", false, "", ""},
      {"pA @ ~ ../../etc/x", false, "", ""},  // the alias names the output file
      {".", false, "", ""},
      {"pA @ ~ ..", false, "", ""},
      {std::string("p\x01") + "A", false, "", ""},
      {std::string(256, 'p'), false, "", ""},
      {std::string(255, 'p'), true, std::string(255, 'p'), std::string(255, 'p')},
  };
  // The trace names the value, so a failure points to its row in the table.
  for (const RunCase& c : cases) {
    SCOPED_TRACE("[" + c.value + "]");
    // A fresh entry for each case, so no field carries over from the previous row.
    antler::LaunchEntry entry;
    std::string why;
    const bool ok = antler::ParseRunValue(c.value, entry, &why);
    // ASSERT ends the whole table at the first row whose verdict differs.
    ASSERT_EQ(ok, c.ok) << why;
    if (!ok) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(entry.program, c.program);
    EXPECT_EQ(entry.alias, c.alias);
  }
}

TEST(AntlerBlock, ReadsRunLinesAndLaunchOptions) {
  const STRING_LIST lines = {
      "MSBetweenLaunches = 200",
      "Run = pHullLink @ NewConsole = false",
      "run=MOOSDB",
      "RUN = pDriveLooper @ NewConsole = false ~ pDriveLoop",
      "Run = bad/name",
      "ExecutablePath = system",
      "just text",
  };
  const antler::LaunchPlan plan = antler::ReadAntlerBlock(lines);
  EXPECT_EQ(plan.ms_between_launches, 200);
  // The key matches in any case ("run", "RUN"), so four Run lines give three entries once
  // "bad/name" is refused.
  ASSERT_EQ(plan.entries.size(), 3u);
  EXPECT_EQ(plan.problems.size(), 3u);  // the bad name and the two lines not understood

  const std::vector<antler::LaunchEntry> order = antler::LaunchOrder(plan);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0].program, "MOOSDB");  // the server first, then file order
  EXPECT_EQ(order[1].program, "pHullLink");
  EXPECT_EQ(order[2].alias, "pDriveLoop");
}

TEST(AntlerBlock, BadPauseAndTooManyProgramsAreRefused) {
  for (const char* pause :
       {"MSBetweenLaunches = -5", "MSBetweenLaunches = 1e9", "MSBetweenLaunches = soon"}) {
    const antler::LaunchPlan plan = antler::ReadAntlerBlock({pause});
    // Each refused pause leaves the default 0 and adds exactly one problem.
    EXPECT_EQ(plan.ms_between_launches, 0) << pause;
    EXPECT_EQ(plan.problems.size(), 1u) << pause;
  }
  STRING_LIST many;
  for (int i = 0; i < 1000; ++i) many.push_back("Run = pX" + std::to_string(i));
  const antler::LaunchPlan plan = antler::ReadAntlerBlock(many);
  // The entries stop at kMaxPrograms, and each of the 1000 Run lines past that cap counts as one
  // problem.
  EXPECT_EQ(plan.entries.size(), antler::kMaxPrograms);
  EXPECT_EQ(plan.problems.size(), 1000 - antler::kMaxPrograms);
}

}  // namespace
