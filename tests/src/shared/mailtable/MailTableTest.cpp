// The mail table: subscriptions in row order, dispatch to the row's handler, refusal of a
// posting of the wrong kind, rows that take either kind, rows without a handler, and mail of a
// variable the table does not hold.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MailTable.h"

namespace {

constexpr bus::Variable kSpeed{"SPEED", bus::Kind::Number};
constexpr bus::Variable kName{"NAME", bus::Kind::Text};
constexpr bus::Variable kNote{"NOTE", bus::Kind::Text};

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

  static const mailtable::Table<RecordingApp>& inputs() {
    static const mailtable::Table<RecordingApp> table{
        {kSpeed, &RecordingApp::takeSpeed},
        {bus::anyKind(kName), &RecordingApp::takeName},
        {kNote}};
    return table;
  }

  std::vector<std::string> registered;
  std::vector<double> intervals;
  std::vector<std::string> taken;
};

TEST(MailTable, SubscribesToEveryRowInOrderAtIntervalZero) {
  RecordingApp app;
  RecordingApp::inputs().subscribe(app);
  EXPECT_EQ(app.registered, (std::vector<std::string>{"SPEED", "NAME", "NOTE"}));
  EXPECT_EQ(app.intervals, (std::vector<double>{0, 0, 0}));
}

TEST(MailTable, HoldsExactlyItsRows) {
  for (const char* name : {"SPEED", "NAME", "NOTE"})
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
    std::ostringstream errors;
    EXPECT_EQ(RecordingApp::inputs().dispatch(app, c.msg, errors), c.result);
    EXPECT_EQ(app.taken, c.taken);
    EXPECT_EQ(errors.str(), c.errors);
  }
}

}  // namespace
