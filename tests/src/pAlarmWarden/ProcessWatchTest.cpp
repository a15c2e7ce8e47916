// The process watch: the program's block, the ANTLER scan, the client list with its grace time,
// excusals, returns and retractions, status records, and the bounds of the lists.
#include "WardenFixture.h"

namespace {

using Names = std::vector<std::string>;

// The warning expected once pA has been unlisted past its grace time; several tests compare
// against it.
const char* const kMissingA = "Process [pA] is missing.";

class ProcessWatch : public WardenFixture {};

TEST_F(ProcessWatch, ConfigurationTable) {
  // One configuration to try: its lines, the warnings they raise, the watch list and both
  // WATCH_ALL flags they give, and the ALLOW_RETRACTIONS value, where -1 comes from both the
  // default and a later true.
  struct Case {
    std::string lines;
    Names warnings;
    Names watched;
    bool antler;
    bool db;
    double retractions;
  };
  // A name with * is a pattern and never enters the watch list. A name given twice is kept once. A
  // name with a blank, or an empty one, is refused with a warning while the rest are kept. A later
  // bad WATCH_ALL value warns and keeps the earlier setting.
  const Case cases[] = {
      {"watch = pA:PA_UP, pB*", {}, {"pA"}, true, true, -1},
      {"watch =", {"Empty list provided to WATCH config param"}, {}, true, true, -1},
      {"watch = p A, pC",
       {"Bad or Null procname on the WATCH list: [p A]"},
       {"pC"},
       true,
       true,
       -1},
      {"watch = pA,,pB,",
       {"Bad or Null procname on the WATCH list: []"},
       {"pA", "pB"},
       true,
       true,
       -1},
      {"watch = pA\nwatch = pA*", {}, {"pA"}, true, true, -1},
      {"nowatch =", {"Empty list provided to NOWATCH config param"}, {}, true, true, -1},
      {"nowatch = x\ty, z*", {"Bad or Null procname on NOWATCH list: [x\ty]"}, {}, true, true, -1},
      {"WATCH_ALL = Antler", {}, {}, true, false, -1},
      {"watch_all = DB_Clients", {}, {}, false, true, -1},
      {"watch_all = dbclients", {}, {}, false, true, -1},
      {"watch_all = FALSE", {}, {}, false, false, -1},
      {"watch_all = false\nwatch_all = yes",
       {"Invalide WATCH_ALL value:yes"},
       {},
       false,
       false,
       -1},
      {"allow_retractions = maybe",
       {"Param ALLOW_RETRACTIONS must be Boolean or numerial"},
       {},
       true,
       true,
       -1},
      {"allow_retractions = FALSE", {}, {}, true, true, 0},
      {"allow_retractions = 30", {}, {}, true, true, 30},
      {"allow_retractions = false\nallow_retractions = True", {}, {}, true, true, -1},
      {"summary_wait = 2.5", {}, {}, true, true, -1},
      {"summary_wait = soon", {"SUMMARY_WAIT must be numerical value"}, {}, true, true, -1},
      {"post_mapping = pA, PA_UP", {}, {}, true, true, -1},
      {"AppTick = 4\nfoo",
       {"Unhandled config line: AppTick = 4", "Unhandled config line: foo"},
       {},
       true,
       true,
       -1},
  };
  // Each case starts a new program, and its lines are printed with any failure.
  for (const Case& c : cases) {
    start(c.lines);
    EXPECT_EQ(app->getConfigWarnings(), c.warnings) << c.lines;
    EXPECT_EQ(app->watchList(), c.watched) << c.lines;
    EXPECT_EQ(app->watchAllAntler(), c.antler) << c.lines;
    EXPECT_EQ(app->watchAllDb(), c.db) << c.lines;
    EXPECT_EQ(app->allowRetractions(), c.retractions) << c.lines;
  }
}

// pA is named twice and pB* is a pattern, so only pA is noted present, once.
TEST_F(ProcessWatch, WatchedNamesCountAsPresentAndAreSubscribedOnce) {
  start("watch = pA:PA_UP, pB*, pA");
  EXPECT_EQ(events(), Names({"Noted to be present: [pA]"}));
  // PA_STATUS is the one status variable, for pA; neither the pattern nor the repeated pA adds
  // another.
  const Names expected{"PA_STATUS",         "APPCAST_REQ",        "APPCAST_REQ_PALARMWARDEN",
                       "DB_CLIENTS",        "EXITED_NORMALLY",    "TIME",
                       "uMission_fault_fb", "uDevice_monitor_fb", "uMotion_fault_fb"};
  EXPECT_EQ(harness->Registrations(), expected);
  // A reconnection repeats the fixed subscriptions, not the status variables.
  harness->ClearRegistrations();
  EXPECT_TRUE(harness->Connect());
  EXPECT_EQ(harness->Registrations(), Names(expected.begin() + 1, expected.end()));
}

TEST_F(ProcessWatch, IncludeAndExcludeEntriesDecideWhichClientsAreWatched) {
  struct Case {
    std::string lines;
    Names watched;
  };
  // The program's own name is on the list but is never expected to be watched; with no
  // configuration every other client is.
  const std::string list = "pA, pB1, uX, pAlarmWarden, MOOSDB_x";
  // Under watch = *, the nowatch entries still remove pA, uX and MOOSDB_x, leaving pB1; under
  // watch_all = antler nothing from this list is watched.
  const Case cases[] = {
      {"", {"pA", "pB1", "uX", "MOOSDB_x"}},
      {"nowatch = p*", {"uX", "MOOSDB_x"}},
      {"nowatch = p*, MOOSDB_x\nwatch = pB*", {"pB1", "uX"}},  // an include overrides
      {"nowatch = *", {"pA", "pB1", "uX", "MOOSDB_x"}},        // a lone * matches nothing
      {"watch = *\nnowatch = pA, uX, MOOSDB*", {"pB1"}},
      {"watch_all = antler", {}},
  };
  for (const Case& c : cases) {
    start(c.lines);
    mail({clients(list)});
    EXPECT_EQ(app->watchList(), c.watched) << c.lines;
  }
}

TEST_F(ProcessWatch, AntlerScanTable) {
  // Where a name follows ~, that name is watched instead: pA becomes pB and pDriveLooper becomes
  // pDriveLoop, while pE with nothing after ~ keeps its own name.
  const std::string antler =
      "ProcessConfig = ANTLER\n{\n"
      "  MSBetweenLaunches = 200\n"
      "  Run = MOOSDB @ NewConsole = false\n"
      "  Run = MOOSDB_x @ NewConsole = false\n"
      "  Run = uProcessWatch @ NewConsole = false\n"
      "  Run = pAlarmWarden @ NewConsole = false ~ pAlarmWarden\n"
      "  Run = pA @ NewConsole = false ~ pB\n"
      "  Run = pDriveLooper @ NewConsole = true ~ pDriveLoop\n"
      "  run = pC\n"
      "  Run = pE @ NewConsole = false ~\n"
      "  Run = pF @ NewConsole = false ~ pB\n"
      "}\n";
  struct Case {
    std::string lines;
    bool with_block;
    Names watched;
  };
  // MOOSDB, MOOSDB_x, uProcessWatch and pAlarmWarden are left out, the lower-case run line still
  // counts, and pF, which also maps to pB, adds no second pB.
  const Names all{"pB", "pDriveLoop", "pC", "pE"};
  const Case cases[] = {
      {"", true, all},
      {"", false, all},
      {"watch_all = dbclients", true, {}},
      {"nowatch = p*\nwatch = pDrive*", true, {"pDriveLoop"}},
  };
  for (const Case& c : cases) {
    start(c.lines, antler, c.with_block);
    EXPECT_EQ(app->watchList(), c.watched) << c.lines;
    // Configuration warnings appear only when the program's block is missing.
    EXPECT_EQ(app->getConfigWarnings().empty(), c.with_block) << c.lines;
  }
  start("", antler, false);
  EXPECT_EQ(app->getConfigWarnings(), Names({"No config block found for pAlarmWarden"}));
  // Names from the scan are noted present at start, in the order of their Run lines.
  EXPECT_EQ(events(), Names({"Noted to be present: [pB]", "Noted to be present: [pDriveLoop]",
                             "Noted to be present: [pC]", "Noted to be present: [pE]"}));
}

TEST_F(ProcessWatch, AbsenceIsNotedOnlyAfterTheGraceTimeAndOnce) {
  start("watch = pA, pB");
  mailAt(9, {clients("pB")});
  EXPECT_TRUE(runWarnings().empty());
  mailAt(10, {clients("pB")});  // strictly more than 10 s
  EXPECT_TRUE(runWarnings().empty());
  mailAt(11, {clients("pB")});
  mailAt(12, {clients("pB")});
  // Blanks around a name are trimmed, so pB still counts as present.
  mailAt(13, {clients(" pB ")});
  // The warning first appears at 11 s, and the mail at 12 s and 13 s adds no second one.
  EXPECT_EQ(runWarnings(), Names({kMissingA}));
  EXPECT_EQ(app->getRunWarnings().at(0).count, 1u);
  EXPECT_EQ(count(events(), std::string("PROC_WATCH_EVENT: ") + kMissingA), 1u);
  cycle();
  EXPECT_EQ(lastRecord("MoosAppStatus")["pA"]["Status"], "MISSING");
  EXPECT_EQ(lastRecord("MoosAppStatus")["pB"]["Status"], "OK");
}

TEST_F(ProcessWatch, ClientsWithBlanksAreAddedAndPresentInOnePass) {
  start();
  // The names are trimmed, added and noted present while this one message is handled.
  mail({clients(" pA ,pB , pC")});
  EXPECT_EQ(app->watchList(), Names({"pA", "pB", "pC"}));
  EXPECT_EQ(events(), Names({"Noted to be present: [pA]", "Noted to be present: [pB]",
                             "Noted to be present: [pC]"}));
}

TEST_F(ProcessWatch, ReturnsAndRetractions) {
  struct Case {
    std::string lines;
    bool retracted;
  };
  // A numeric value is a time limit: 1e12 covers a return at 12 s after a start at 1000, while 30
  // does not. False never retracts, and true acts like the default.
  const Case cases[] = {
      {"", true},
      {"allow_retractions = true", true},
      {"allow_retractions = false", false},
      {"allow_retractions = 30", false},  // measured from time 0, never within 30 s
      {"allow_retractions = 1e12", true},
  };
  for (const Case& c : cases) {
    start("watch = pA\n" + c.lines);
    mailAt(11, {clients("")});
    // ASSERT ends the whole test if a case never reaches the missing state, since its later checks
    // would mean nothing.
    ASSERT_EQ(runWarnings(), Names({kMissingA})) << c.lines;
    mailAt(12, {clients("pA")});
    // The return is noted whatever the setting; only the removal of the warning depends on it.
    EXPECT_EQ(events().back(), "Resurrected: [pA]") << c.lines;
    EXPECT_EQ(runWarnings().empty(), c.retracted) << c.lines;
  }
}

TEST_F(ProcessWatch, AnExcusedProcessIsGoneWithoutAWarning) {
  start("watch = pA, pB");
  // The same excusal arrives twice but is kept once.
  mail({str("EXITED_NORMALLY", "pA"), str("EXITED_NORMALLY", "pA")});
  EXPECT_EQ(app->excusedList(), Names({"pA"}));
  // At 11 s both are absent: pB gets a missing warning, while pA gets only an event, once.
  mailAt(11, {clients("")});
  EXPECT_EQ(runWarnings(), Names({"Process [pB] is missing."}));
  EXPECT_EQ(count(events(), "PROC_WATCH_EVENT: Process [pA] is gone but excused."), 1u);
  cycle();
  const Json::Value status = lastRecord("MoosAppStatus");
  EXPECT_EQ(status["pA"]["Status"], "EXCUSED");
  EXPECT_EQ(status["pB"]["Status"], "MISSING");
}

TEST_F(ProcessWatch, StatusRecordsSetTheLoadOfTheNamedProcess) {
  // Each case sends one record to a fresh program watching pA, then reads pA's CpuLoad, written
  // with two decimals, from the next status record.
  struct Case {
    std::string variable;
    std::string text;
    std::string load;  // of pA in MoosAppStatus
    Names warnings;
  };
  // A record is matched by its MOOSName, not by the variable it came on, and blanks around keys
  // and values are dropped. A cpuload that is not a number gives 0.00 with no warning, while a
  // record without MOOSName or cpuload is refused with a warning.
  const Case cases[] = {
      {"PA_STATUS", "MOOSName=pA,cpuload=12.5,uptime=3.0", "12.50", {}},
      {"PB_STATUS", " uptime=1 , MOOSName = pA , cpuload = 7 ", "7.00", {}},  // keyed by MOOSName
      {"PA_STATUS", "MOOSName=pA,cpuload=busy", "0.00", {}},
      {"PA_STATUS", "cpuload=3", "0.00", {"Unhandled STATUS update: Missing MOOSName."}},
      {"PA_STATUS", "MOOSName=pA", "0.00", {"Unhandled STATUS update: Missing cpuload for pA"}},
  };
  for (const Case& c : cases) {
    start("watch = pA");
    mail({str(c.variable, c.text)});
    cycle();
    EXPECT_EQ(lastRecord("MoosAppStatus")["pA"]["CpuLoad"], c.load) << c.text;
    EXPECT_EQ(runWarnings(), c.warnings) << c.text;
  }
}

TEST_F(ProcessWatch, OnlyTheBusServerListsTheClients) {
  start("watch = pA");
  // Neither source is exactly MOOSDB, so pX is not added; the second message shows that a name
  // starting with MOOSDB is not enough.
  mailAt(11, {str("DB_CLIENTS", "pA,pX", "pEvil"), str("DB_CLIENTS", "pA", "MOOSDB_evil")});
  EXPECT_EQ(app->watchList(), Names({"pA"}));
  EXPECT_EQ(runWarnings(), Names({"DB_CLIENTS from pEvil ignored: only MOOSDB lists the clients",
                                  "DB_CLIENTS from MOOSDB_evil ignored: only MOOSDB lists the "
                                  "clients"}));
  mailAt(12, {clients("")});
  // Once pA is missing, a list naming it from another source does not bring it back: the warning
  // stays and no return is noted.
  mailAt(13, {str("DB_CLIENTS", "pA", "pEvil")});
  EXPECT_EQ(count(runWarnings(), kMissingA), 1u);
  EXPECT_EQ(count(events(), "Resurrected: [pA]"), 0u);
}

TEST_F(ProcessWatch, ListsFromTheBusAreBounded) {
  start();
  std::string many;
  for (int i = 0; i < 1100; ++i) many += "p" + std::to_string(i) + ",";
  mail({clients(many)});
  mail({clients(many + "pLate")});
  // The second mail adds nothing: the full list holds the first names in order, p0 to p1023.
  ASSERT_EQ(app->watchList().size(), AlarmWarden::kMaxWatchedNames);
  EXPECT_EQ(app->watchList().back(), "p1023");

  MOOSMSG_LIST excusals;
  for (int i = 0; i < 1100; ++i) {
    // Sends p0 to p1049, then p0 to p49 again, each paired with a repeat of p0, so repeats must
    // not use up places in the list.
    excusals.push_back(str("EXITED_NORMALLY", "p" + std::to_string(i % 1050)));
    excusals.push_back(str("EXITED_NORMALLY", "p0"));
  }
  // Sent through the harness, since the fixture's mail() takes only a brace list.
  ASSERT_TRUE(harness->Mail(excusals));
  EXPECT_EQ(app->excusedList().size(), AlarmWarden::kMaxExcusedNames);
  EXPECT_EQ(app->excusedList().back(), "p1023");

  for (int i = 0; i < 1100; ++i)
    mail({str("P_STATUS", "MOOSName=q" + std::to_string(i) + ",cpuload=1")});
  const Names expected{"Watch list full: only the first 1024 names are watched",
                       "Excused list full: only the first 1024 names are kept",
                       "Load list full: the loads of only the first 1024 processes are kept"};
  EXPECT_EQ(runWarnings(), expected);
  // However many names overflow, each bound is warned about once.
  for (const auto& warning : app->getRunWarnings()) EXPECT_EQ(warning.count, 1u) << warning.text;
}

}  // namespace
