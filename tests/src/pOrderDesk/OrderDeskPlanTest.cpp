// What the buttons send: the three plan records in the older key set, the four PlanDB requests
// as the fake plan server decodes them, the window's layout and the command line.
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Window.H>

#include <functional>

#include "OrderDeskCommandLine.h"
#include "OrderDeskFixture.h"
#include "PlanJson.h"

namespace {

using plantest::parsed;
using plantest::widened;

// One waypoint of a plan record, in the order its four members are checked.
struct Point {
  double lon, lat, depth, speed;
};

// Builds the record a plan button must produce: the eleven fixed members of the literal plus name
// and client stamp make the thirteen that the plan test counts, and each coordinate is passed
// through widened before it is stored.
Json::Value expectedPlan(const char* name, double stamp, const std::vector<Point>& points) {
  Json::Value plan = parsed(R"({
    "source": "neptus-client-1", "board stamp": -1, "priority": 10, "duration": -1.0,
    "closedLoop": true, "constSpeed": -1.0, "repeate": -1, "perpetual": true,
    "minDepth": -1.0, "maxDepth": -1.0, "points": []})");
  plan["name"] = name;
  plan["client stamp"] = stamp;
  for (const Point& p : points) {
    Json::Value point;
    point["lon"] = widened(p.lon);
    point["lat"] = widened(p.lat);
    point["depth"] = widened(p.depth);
    point["speed"] = widened(p.speed);
    plan["points"].append(point);
  }
  return plan;
}

const std::vector<Point> kEast{{-70.32889, 43.82443, 10, 3},
                               {-70.32789, 43.824677, 8, 5},
                               {-70.327866, 43.823624, 6, 7},
                               {-70.328766, 43.823624, 4, 9}};
const std::vector<Point> kModifiedEast{{-70.32889, 43.82443, 9, 2},
                                       {-70.32789, 43.824677, 7, 4},
                                       {-70.327866, 43.823624, 5, 6},
                                       {-70.328766, 43.823624, 3, 8}};
const std::vector<Point> kWest{{-70.331535, 43.824196, 9, 4},
                               {-70.33033, 43.8243, 7, 6},
                               {-70.330345, 43.823517, 5, 8},
                               {-70.331406, 43.823208, 3, 10}};

// The three builders are called directly with a fixed stamp of 1700000000.5, so the whole record,
// stamp included, can be compared exactly.
TEST_F(OrderDeskTest, PlanTextsHoldTheThirteenOlderKeys) {
  ASSERT_TRUE(start());
  struct Case {
    std::function<std::string(OrderDesk&)> build;
    Json::Value expected;
  };
  // The modified east plan keeps the east name and coordinates but lowers every depth and speed by
  // one, for example 10 and 3 to 9 and 2 at the first point.
  const Case cases[] = {
      {[](OrderDesk& d) { return d.SetPlan1("neptus-client-1", 1700000000.5); },
       expectedPlan("east_waypt_survey", 1700000000.5, kEast)},
      {[](OrderDesk& d) { return d.SetPlan2("neptus-client-1", 1700000000.5); },
       expectedPlan("west_waypt_survey", 1700000000.5, kWest)},
      {[](OrderDesk& d) { return d.ModifyPlan1("neptus-client-1", 1700000000.5); },
       expectedPlan("east_waypt_survey", 1700000000.5, kModifiedEast)},
  };
  for (const Case& c : cases) {
    const Json::Value record = parsed(c.build(*app));
    SCOPED_TRACE(record["name"].asString());
    EXPECT_EQ(record.size(), 13u);
    // The builder runs a second time only when the comparison fails, to print its raw text.
    EXPECT_EQ(record, c.expected) << c.build(*app);
    // These type checks catch a -1 written as a real number rather than an integer.
    EXPECT_EQ(record["board stamp"].type(), Json::intValue);
    EXPECT_EQ(record["repeate"].type(), Json::intValue);
    EXPECT_EQ(record["points"][3].size(), 4u);
  }
  // -70.32889 stored as a float is exactly -70.328887939453125, so the record holds the first
  // longitude at single precision, not as the double literal in kEast.
  EXPECT_EQ(parsed(app->SetPlan1("x", 0))["points"][0]["lon"].asDouble(), -70.328887939453125);
}

// Checks the envelope every PlanDB request shares; a stamp above 1.6e9 cannot come from the fake
// clock, which starts at 1000, so it must come from the wall clock.
void expectPlanDb(const IMC::PlanDB* request, int op, const std::string& planId) {
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->type, 0);
  EXPECT_EQ(request->op, op);
  EXPECT_EQ(request->request_id, 0);
  EXPECT_EQ(request->plan_id, planId);
  EXPECT_TRUE(request->arg.isNull());
  EXPECT_GT(request->getTimeStamp(), 1.6e9) << "stamped with the wall clock";
}

// The four callbacks run in this order and the server must receive four messages in the same
// order: three plan requests with op 0, then a state request with op 5.
TEST_F(OrderDeskTest, EachButtonSendsItsPlanDbRequest) {
  ASSERT_TRUE(start());
  // The client stamp is not known in advance, so it is only required to lie between these two
  // readings, and the record is then compared using its own stamp.
  const double before = OrderDesk::getTimeStamp();
  app->sendTask1Callback();
  app->sendTask2Callback();
  app->ModifyTask1Callback();
  app->FeedbackTaskCallback();
  const double after = OrderDesk::getTimeStamp();
  ASSERT_TRUE(server.waitForMessages(4, kPatience));

  const char* const names[] = {"east_waypt_survey", "west_waypt_survey", "east_waypt_survey"};
  const std::vector<Point>* const points[] = {&kEast, &kWest, &kModifiedEast};
  std::string printed;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const IMC::PlanDB* request = server.messageAs<IMC::PlanDB>(i);
    expectPlanDb(request, 0, "BHV_Waypoint");
    Json::Value record = parsed(request->info);
    const double stamp = record["client stamp"].asDouble();
    EXPECT_TRUE(stamp >= before && stamp <= after);
    EXPECT_EQ(record, expectedPlan(names[i], stamp, *points[i]));
    printed += request->info + "\n";
  }
  // The state request carries no plan id and no info text.
  expectPlanDb(server.messageAs<IMC::PlanDB>(3), 5, "");
  EXPECT_EQ(server.messageAs<IMC::PlanDB>(3)->info, "");
  // Only the plan texts, each followed by a newline, may reach the captured output stream.
  EXPECT_EQ(out.text(), printed) << "each plan text is printed, the state request is not";
}

// A widget of the window as the layout gives it.
struct Placed {
  std::string label;
  int x, y, w, h;
};

// A widget without a label reads as an empty label, so unlabeled widgets compare equal to the ""
// entries of the layout table.
Placed placed(const Fl_Widget* widget) {
  return {widget->label() ? widget->label() : "", widget->x(), widget->y(), widget->w(),
          widget->h()};
}

// Equality and printing let EXPECT_EQ compare Placed values and show them when they differ.
bool operator==(const Placed& a, const Placed& b) {
  return a.label == b.label && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

std::ostream& operator<<(std::ostream& os, const Placed& p) {
  return os << '"' << p.label << "\" " << p.x << "," << p.y << " " << p.w << "x" << p.h;
}

TEST_F(OrderDeskTest, WindowLayoutAndDefaultTexts) {
  ASSERT_TRUE(start());
  Fl_Window* window = app->taskEditView();
  // The window's position is taken from the window itself, so only its label and its 405 by 600
  // size are checked.
  EXPECT_EQ(placed(window), (Placed{"task config", window->x(), window->y(), 405, 600}));
  ASSERT_EQ(window->children(), 3);
  // In each row the first entry is the group itself and the rest are its children in child order.
  const std::vector<std::vector<Placed>> groups{{{"", 0, 0, 400, 70},
                                                 {"send task 1", 5, 5, 90, 30},
                                                 {"send task 2", 105, 5, 90, 30},
                                                 {"modify task 1", 205, 5, 90, 30},
                                                 {"load task", 295, 5, 90, 30},
                                                 {"", 5, 35, 390, 30}},
                                                {{"task parameter", 0, 90, 400, 70},
                                                 {"task type", 5, 95, 100, 25},
                                                 {"task priority", 200, 90, 100, 30},
                                                 {"task duration", 200, 125, 100, 30}},
                                                {{"path tracking parameter", 0, 180, 400, 300},
                                                 {"capture radius", 280, 205, 100, 30},
                                                 {"capture line", 80, 205, 100, 30},
                                                 {"slip radius", 280, 235, 100, 30},
                                                 {"lead", 80, 235, 100, 30},
                                                 {"lead damper", 280, 265, 100, 30},
                                                 {"speed", 80, 265, 100, 30},
                                                 {"repeat", 80, 295, 100, 30},
                                                 {"polygon", 80, 325, 300, 100}}};
  for (int g = 0; g < 3; ++g) {
    const Fl_Group* group = window->child(g)->as_group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->box(), FL_GTK_UP_BOX);
    EXPECT_EQ(placed(group), groups[g][0]);
    // The group's own entry adds one, so group 0 with five children matches its six entries.
    ASSERT_EQ(group->children() + 1, int(groups[g].size()));
    for (int c = 0; c < group->children(); ++c)
      EXPECT_EQ(placed(group->child(c)), groups[g][c + 1]) << "group " << g << " child " << c;
  }
  // The unlabeled 390-wide widget at index 4 of the first group is the status line, and it must
  // start empty.
  EXPECT_EQ(app->statusLine(), window->child(0)->as_group()->child(4));
  EXPECT_EQ(app->statusLine()->box(), FL_FLAT_BOX);
  EXPECT_STREQ(app->statusLine()->value(), "");
  const auto* type = static_cast<const Fl_Menu_Button*>(window->child(1)->as_group()->child(0));
  // An Fl_Menu_Button's size counts the terminating empty item, so five means four items.
  ASSERT_EQ(type->size(), 5);  // four items and the end mark
  const char* const items[] = {"path tracking", "fixed yaw", "fixed depth", "fixed speed"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(type->menu()[i].label(), items[i]);
  const auto* task = window->child(1)->as_group();
  EXPECT_STREQ(static_cast<const Fl_Input*>(task->child(1))->value(), "100");
  EXPECT_STREQ(static_cast<const Fl_Input*>(task->child(2))->value(), "no-time-limit");
  // The eight defaults follow the order of pathTrackingInputs, not the layout order above.
  const char* const defaults[] = {"5", "true", "15.0", "8", "1", "10.0", "3", ""};
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(app->pathTrackingInputs()[i]->value(), defaults[i]);
}

// One word gives both defaults, two add the mission file, three add the process name, and four
// fall back to both defaults; a word beginning with "--" is still taken as the mission file.
TEST(OrderDeskCommandLine, MissionFileThenProcessName) {
  struct Case {
    std::vector<const char*> args;
    std::string mission;
    std::string name;
  };
  const Case cases[] = {
      {{"pOrderDesk"}, "OrderDesk.moos", "pOrderDesk"},
      {{"pOrderDesk", "a.moos"}, "a.moos", "pOrderDesk"},
      {{"pOrderDesk", "a.moos", "desk2"}, "a.moos", "desk2"},
      {{"pOrderDesk", "a.moos", "desk2", "x"}, "OrderDesk.moos", "pOrderDesk"},
      {{"pOrderDesk", "--alias=x"}, "--alias=x", "pOrderDesk"},
  };
  for (const Case& c : cases) {
    const orderdesk::CommandLine line =
        orderdesk::parseCommandLine(int(c.args.size()), c.args.data());
    EXPECT_EQ(line.missionFile, c.mission) << c.args.size() << " words";
    EXPECT_EQ(line.processName, c.name) << c.args.size() << " words";
  }
}

}  // namespace
