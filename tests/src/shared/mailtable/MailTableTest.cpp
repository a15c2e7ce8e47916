// The mail table: subscriptions in row order, dispatch to the row's handler, refusal of a
// posting of the wrong kind, rows that take either kind, rows without a handler, mail of a
// variable the table does not hold, commands taken once (not when posted before the start or
// before the clock was set back, not again when the server hands the same posting again after a
// reconnection), and records taken once whenever they were posted.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MailTable.h"
#include "moos/MOOSTime.h"

namespace {

constexpr bus::Variable kSpeed{"SPEED", bus::Kind::Number};
constexpr bus::Variable kName{"NAME", bus::Kind::Text};
constexpr bus::Variable kNote{"NOTE", bus::Kind::Text};
constexpr bus::Variable kGo{"GO", bus::Kind::Text, bus::Role::Command};
constexpr bus::Variable kLine{"LINE", bus::Kind::Text, bus::Role::Record};

struct RecordingApp {
  void Register(const std::string& name, double interval) {
    registered.push_back(name);
    intervals.push_back(interval);
  }
  bool takeSpeed(const CMOOSMsg& msg) {
    taken.push_back("speed " + std::to_string(msg.GetDouble()));
    return true;
  }
  bool takeName(const CMOOSMsg& msg) {
    taken.push_back("name " + msg.GetString());
    return msg.GetString() != "bad";
  }
  bool takeGo(const CMOOSMsg& msg) {
    taken.push_back("go " + msg.GetString());
    return true;
  }
  bool takeLine(const CMOOSMsg& msg) {
    taken.push_back("line " + msg.GetString());
    return true;
  }

  static const mailtable::Table<RecordingApp>& inputs() {
    static const mailtable::Table<RecordingApp> table{
        {kSpeed, &RecordingApp::takeSpeed},
        {bus::anyKind(kName), &RecordingApp::takeName},
        {kNote},
        {bus::anyKind(kGo), &RecordingApp::takeGo},
        {kLine, &RecordingApp::takeLine}};
    return table;
  }

  std::vector<std::string> registered;
  std::vector<double> intervals;
  std::vector<std::string> taken;
};

TEST(MailTable, SubscribesToEveryRowInOrderAtIntervalZero) {
  RecordingApp app;
  RecordingApp::inputs().subscribe(app);
  EXPECT_EQ(app.registered, (std::vector<std::string>{"SPEED", "NAME", "NOTE", "GO", "LINE"}));
  EXPECT_EQ(app.intervals, (std::vector<double>{0, 0, 0, 0, 0}));
}

TEST(MailTable, HoldsExactlyItsRows) {
  for (const char* name : {"SPEED", "NAME", "NOTE", "GO", "LINE"})
    EXPECT_TRUE(RecordingApp::inputs().holds(name)) << name;
  for (const char* name : {"OTHER", "speed", "SPEED_STATUS", ""})
    EXPECT_FALSE(RecordingApp::inputs().holds(name)) << name;
}

TEST(MailTable, DispatchesByKindAndRow) {
  struct Case {
    CMOOSMsg msg;
    bool result;
    std::vector<std::string> taken;
    std::string errors;
  };
  const Case cases[] = {
      {CMOOSMsg("SPEED", 1.5, 0), true, {"speed " + std::to_string(1.5)}, ""},
      {CMOOSMsg("SPEED", std::string("1.5"), 0),
       false,
       {},
       "Ignored SPEED: a text where a number is expected.\n"},
      {CMOOSMsg("NAME", std::string("bad"), 0), false, {"name bad"}, ""},  // the handler's result
      {CMOOSMsg("NAME", 7.0, 0), true, {"name "}, ""},        // either kind: the handler decides
      {CMOOSMsg("NOTE", std::string("x"), 0), true, {}, ""},  // no handler: taken as handled
      {CMOOSMsg("NOTE", 7.0, 0), false, {}, "Ignored NOTE: a number where a text is expected.\n"},
      {CMOOSMsg("OTHER", 1.0, 0), true, {}, ""},  // not in the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg.GetKey() + (c.msg.IsDouble() ? " (number)" : " (text)"));
    RecordingApp app;
    mailtable::TakenPostings taken(0);
    std::ostringstream errors;
    EXPECT_EQ(RecordingApp::inputs().dispatch(app, c.msg, taken, errors), c.result);
    EXPECT_EQ(app.taken, c.taken);
    EXPECT_EQ(errors.str(), c.errors);
  }
}

CMOOSMsg Posting(const std::string& key, const std::string& value, double time,
                 const std::string& source) {
  CMOOSMsg msg(key, value, time);
  msg.SetSource(source);
  return msg;
}

// One posting handed to the program in turn, and what the program does with it.
struct Delivery {
  CMOOSMsg msg;
  std::string taken;   // what the handler saw; "" when it was not called
  std::string errors;  // the table's lines
};

void Deliver(const std::vector<Delivery>& deliveries, mailtable::TakenPostings& memory) {
  RecordingApp app;
  for (const Delivery& d : deliveries) {
    SCOPED_TRACE(d.msg.GetKey() + " " + d.msg.GetString() + " from " + d.msg.GetSource() + " at " +
                 std::to_string(d.msg.GetTime()));
    app.taken.clear();
    std::ostringstream errors;
    EXPECT_TRUE(RecordingApp::inputs().dispatch(app, d.msg, memory, errors));
    EXPECT_EQ(app.taken,
              d.taken.empty() ? std::vector<std::string>{} : std::vector<std::string>{d.taken});
    EXPECT_EQ(errors.str(), d.errors);
  }
}

TEST(MailTableCommands, ACommandIsTakenOnceAndNeverWhenPostedBeforeTheStart) {
  MOOS::FakeClock clock(1000);
  mailtable::TakenPostings memory;  // the program starts at 1000
  clock.Set(1010);
  Deliver(
      {
          // The server's current value at the first subscription: meant for an earlier run.
          {Posting("GO", "old", 997.5, "pShore"), "",
           "Ignored GO from pShore: posted 12.5 s ago, before this program started.\n"},
          // It comes again after a reconnection: already judged, no second line.
          {Posting("GO", "old", 997.5, "pShore"), "", ""},
          {Posting("GO", "start", 1003, "pShore"), "go start", ""},
          {Posting("GO", "start", 1003, "pShore"), "", ""},  // the replay after a reconnection
          {Posting("GO", "start", 1003, "pOther"), "go start",
           ""},  // another poster's
                 // Two posters whose postings arrived out of time order: the server's current value
                 // is the earlier one, which is still known.
          {Posting("GO", "a", 1005, "pShore"), "go a", ""},
          {Posting("GO", "b", 1004.5, "pOther"), "go b", ""},
          {Posting("GO", "b", 1004.5, "pOther"), "", ""},
          {Posting("GO", "c", 1011, "pShore"), "go c", ""},  // a new one after the reconnection
      },
      memory);
}

TEST(MailTableCommands, StatesAreTakenEveryTime) {
  MOOS::FakeClock clock(1000);
  mailtable::TakenPostings memory;
  RecordingApp app;
  CMOOSMsg speed("SPEED", 2.0, 990);  // posted before the start, handed twice
  EXPECT_TRUE(RecordingApp::inputs().dispatch(app, speed, memory));
  EXPECT_TRUE(RecordingApp::inputs().dispatch(app, speed, memory));
  EXPECT_EQ(app.taken.size(), 2u);
}

// A state whose handler acts on a posting (here: enters a mode) rather than storing a level
// takes each posting once, the current value at the start included: the same posting handed
// again after a reconnection changes nothing, and a new posting of the same value acts again.
// The table's other state rows still take every posting.
struct ModeApp {
  void Register(const std::string&, double) {}
  bool takeMode(const CMOOSMsg& msg) {
    taken.push_back("mode " + std::to_string(static_cast<int>(msg.GetDouble())));
    return true;
  }
  bool takeSpeed(const CMOOSMsg&) {
    taken.push_back("speed");
    return true;
  }
  static const mailtable::Table<ModeApp>& inputs() {
    static const mailtable::Table<ModeApp> table{
        {bus::Variable{"MODE", bus::Kind::Number}, &ModeApp::takeMode, mailtable::Repeats::Skipped},
        {kSpeed, &ModeApp::takeSpeed}};
    return table;
  }
  std::vector<std::string> taken;
};

TEST(MailTableStates, AStateRowWithRepeatsSkippedTakesEachPostingOnce) {
  MOOS::FakeClock clock(1000);
  mailtable::TakenPostings memory;
  clock.Set(1010);
  ModeApp app;
  const CMOOSMsg atStart("MODE", 0.0, 990);  // the current value handed at the start
  const CMOOSMsg later("MODE", 0.0, 1005);   // posted again, with the same value
  const CMOOSMsg speed("SPEED", 2.0, 990);
  for (const CMOOSMsg& msg : {atStart, atStart, speed, later, later, speed})
    EXPECT_TRUE(ModeApp::inputs().dispatch(app, msg, memory));
  EXPECT_EQ(app.taken, (std::vector<std::string>{"mode 0", "speed", "mode 0", "speed"}));
}

TEST(MailTableCommands, WithTheClockSetBackBeforeTheStartACommandsTimeTellsNothing) {
  MOOS::FakeClock clock(1000);
  mailtable::TakenPostings memory;
  clock.Set(400);  // the clock stepped back 600 s after the start
  Deliver({{Posting("GO", "stop", 400, "pShore"), "go stop", ""},
           {Posting("GO", "stop", 400, "pShore"), "", ""}},
          memory);
}

// After the clock was set back, a command posted before the step carries a time ahead of the
// clock, later than a restarted program's start: it was meant for whoever ran then.
TEST(MailTableCommands, ACommandStampedAheadOfTheClockIsNotCarriedOut) {
  MOOS::FakeClock clock(970);       // set back 30 s
  mailtable::TakenPostings memory;  // and restarted since: the start is 970
  Deliver({{Posting("GO", "start", 1000, "pShore"), "",
            "Ignored GO from pShore: posted 30.0 s ahead of the clock, before the clock was set "
            "back.\n"},
           {Posting("GO", "start", 1000, "pShore"), "", ""},       // handed again: no second line
           {Posting("GO", "near", 971, "pShore"), "go near", ""},  // within the 1 s tolerance
           {Posting("GO", "today", 970, "pOther"), "go today", ""}},  // posted after the step
          memory);
  clock.Set(400);  // set back again, before the start this time
  Deliver({{Posting("GO", "stop", 990, "pShore"), "",
            "Ignored GO from pShore: posted 590.0 s ahead of the clock, before the clock was set "
            "back.\n"},
           {Posting("GO", "stop", 400.5, "pShore"), "go stop", ""}},
          memory);
}

// A record (a line to log, a lasting fact) counts whenever it was posted: the current value at
// the start is taken, once, and so is one stamped ahead of the clock.
TEST(MailTableRecords, ARecordIsTakenOnceWhenEverItWasPosted) {
  MOOS::FakeClock clock(1000);
  mailtable::TakenPostings memory;
  clock.Set(1010);
  Deliver({{Posting("LINE", "before the start", 990, "pShore"), "line before the start", ""},
           {Posting("LINE", "before the start", 990, "pShore"), "", ""},
           {Posting("LINE", "ahead", 1100, "pShore"), "line ahead", ""},
           {Posting("LINE", "now", 1010, "pShore"), "line now", ""},
           {Posting("LINE", "now", 1010, "pShore"), "", ""}},
          memory);
}

TEST(MailTableCommands, WithRepeatsSkippedEveryPostingIsTakenOnce) {
  MOOS::FakeClock clock(1000);
  mailtable::TakenPostings memory;
  const auto& table = RecordingApp::inputs();
  std::ostringstream errors;
  const auto skipped = mailtable::Repeats::Skipped;
  CMOOSMsg speed("SPEED", 2.0, 990);  // a state posted before the start is taken, once
  EXPECT_TRUE(table.takes(speed, memory, errors, skipped));
  EXPECT_FALSE(table.takes(speed, memory, errors, skipped));
  EXPECT_TRUE(table.takes(CMOOSMsg("SPEED", 2.0, 1001), memory, errors, skipped));
  EXPECT_FALSE(table.takes(Posting("GO", "x", 990, "pShore"), memory, errors, skipped));
  EXPECT_TRUE(table.takes(Posting("LINE", "x", 990, "pShore"), memory, errors, skipped));
  EXPECT_FALSE(table.takes(Posting("LINE", "x", 990, "pShore"), memory, errors, skipped));
  EXPECT_TRUE(table.takes(CMOOSMsg("OTHER", 1.0, 990), memory, errors, skipped));
  EXPECT_EQ(errors.str(),
            "Ignored GO from pShore: posted 10.0 s ago, before this program started.\n");
}

}  // namespace
