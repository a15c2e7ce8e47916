// Reading a task out of the plan store into node texts, the node-text accessors, and what one
// node posts for the helm.
#include "SortieFixture.h"

namespace {

using sortietest::Plan;
using sortietest::Point;
using sortietest::Store;

// Tests reading a named task out of the JSON plan store, the static helpers that pick fields out
// of a node text, and the postings made when one node is sent to the helm. Each case calls start()
// for a fresh app, writes the store file at storePath with writeStore, and calls readTaskFile,
// which returns a code and refills the queue that queuedNodes shows. A node text has the form
// "@type,north,east,depth,speed,name", with type 1 for a "point" entry and 2 for a "track" entry.
// sendNode is only tried after a successful readTaskFile, which begins a new task.
class TaskFile : public sortietest::SortieFixture {};

// One row of the ReadTable cases: whether the store file exists, its text, the task asked for, the
// code readTaskFile must return, the node texts queued afterwards, and the count tasksInStore must
// report.
struct StoreCase {
  const char* what;
  bool fileExists;
  std::string text;
  std::string task;
  int code;
  std::vector<std::string> nodes;
  int taskCount;
};

// The codes in these rows are 0 for a read, 1 for a store that does not parse or lacks the task
// key, 2 for a record or task name that does not match, 3 for points that are not an array, and 4
// for a bad point. The nodes read before a bad point stay queued: in "type Point" the list good,
// bad, good leaves one node. The task count is 0 only when the file does not parse.
TEST_F(TaskFile, ReadTable) {
  const std::string good = Point("wp1", "10.0", "-4.5", "2", "1.5", "point");
  // The good point traced: type "point" gives @1, then north 10.0, east -4.5, depth 2, speed 1.5
  // and the name wp1.
  const std::string goodNode = "@1,10.0,-4.5,2,1.5,wp1";
  const std::string truncated = Store({Plan("p1", {good, good}), Plan("p2", {good})});
  const StoreCase cases[] = {
      {"missing file", false, "", "p1", 1, {}, 0},
      {"empty file", true, "", "p1", 1, {}, 0},
      {"array root", true, "[" + Store({Plan("p1", {good})}) + "]", "p1", 1, {}, 0},
      {"task not stored", true, Store({Plan("p2", {good})}), "p1", 1, {}, 1},
      {"name mismatch",
       true,
       "{\"p1\": {\"taskName\": \"p2\", \"points\": [" + good + "]}}",
       "p1",
       2,
       {},
       1},
      {"record not an object", true, "{\"p1\": [1, 2], \"p2\": 5}", "p1", 2, {}, 2},
      {"task name an array",
       true,
       "{\"p1\": {\"taskName\": [\"p1\"], \"points\": []}}",
       "p1",
       2,
       {},
       1},
      {"integer task name read as its text",
       true,
       "{\"7\": {\"taskName\": 7, \"points\": [" + good + "]}}",
       "7",
       0,
       {goodNode},
       1},
      {"real task name 7.0 is not 7",
       true,
       "{\"7\": {\"taskName\": 7.0, \"points\": []}}",
       "7",
       2,
       {},
       1},
      {"points an object",
       true,
       "{\"p1\": {\"taskName\": \"p1\", \"points\": {}}}",
       "p1",
       3,
       {},
       1},
      {"points missing", true, "{\"p1\": {\"taskName\": \"p1\"}}", "p1", 3, {}, 1},
      {"type Point",
       true,
       Store({Plan("p1", {good, Point("wp2", "1", "2", "3", "4", "Point"), good})}),
       "p1",
       4,
       {goodNode},
       1},
      {"point not an object",
       true,
       "{\"p1\": {\"taskName\": \"p1\", \"points\": [" + good + ", 5]}}",
       "p1",
       4,
       {goodNode},
       1},
      {"text depth",
       true,
       Store({Plan("p1", {Point("wp1", "1", "2", "\"2#max_depth=100\"", "1", "point")})}),
       "p1",
       4,
       {},
       1},
      {"numeric text north",
       true,
       Store({Plan("p1", {Point("wp1", "\"1\"", "2", "3", "1", "point")})}),
       "p1",
       4,
       {},
       1},
      {"boolean speed",
       true,
       Store({Plan("p1", {Point("wp1", "1", "2", "3", "true", "point")})}),
       "p1",
       4,
       {},
       1},
      {"missing east",
       true,
       "{\"p1\": {\"taskName\": \"p1\", \"points\": [{\"name\": \"a\", \"north\": 1, \"depth\": 1, "
       "\"speed\": 1, \"type\": \"point\"}]}}",
       "p1",
       4,
       {},
       1},
      {"name an object",
       true,
       "{\"p1\": {\"taskName\": \"p1\", \"points\": [{\"name\": {}, \"north\": 1, \"east\": 1, "
       "\"depth\": 1, \"speed\": 1, \"type\": \"point\"}]}}",
       "p1",
       4,
       {},
       1},
      {"name a number, missing name empty",
       true,
       "{\"p1\": {\"taskName\": \"p1\", \"points\": [{\"name\": 12, \"north\": 1, \"east\": 1, "
       "\"depth\": 1, \"speed\": 1, \"type\": \"track\"}, {\"north\": 1, \"east\": 1, "
       "\"depth\": 1, \"speed\": 1, \"type\": \"point\"}]}}",
       "p1",
       0,
       {"@2,1,1,1,1,12", "@1,1,1,1,1,"},
       1},
      {"empty points", true, Store({Plan("p1", {})}), "p1", 0, {}, 1},
      {"comments",
       true,
       "// stored plans\n{\n  /* the one plan */ " + Plan("p1", {good}) + " // end\n}\n",
       "p1",
       0,
       {goodNode},
       1},
      {"truncated file",
       true,
       truncated.substr(0, truncated.find("wp1", truncated.find("wp1") + 1)),
       "p1",
       1,
       {},
       0},
      {"types point track track point track, name with a comma",
       true,
       Store(
           {Plan("p1",
                 {Point("a", "1", "2", "3", "4", "point"), Point("b", "5", "6", "3", "4", "track"),
                  Point("c", "7", "8", "3", "4", "track"), Point("d", "9", "10", "3", "4", "point"),
                  Point("wp,1", "11", "12", "3", "4", "track")}),
            Plan("p2", {})}),
       "p1",
       0,
       {"@1,1,2,3,4,a", "@2,5,6,3,4,b", "@2,7,8,3,4,c", "@1,9,10,3,4,d", "@2,11,12,3,4,wp,1"},
       2},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    // The queue is emptied by every read: fill it first.
    writeStore(Store({Plan("other", {Point("x", "1", "1", "1", "1", "point")})}));
    // Queuing one node first shows that a failing read also empties the queue, since the "other"
    // node would otherwise still be there.
    ASSERT_EQ(app->readTaskFile("other"), 0);
    // With the file removed and not written again, the "missing file" row reads from no file at
    // all.
    std::filesystem::remove(storePath);
    if (c.fileExists) writeStore(c.text);

    EXPECT_EQ(app->readTaskFile(c.task), c.code);
    EXPECT_EQ(std::vector<std::string>(app->queuedNodes().begin(), app->queuedNodes().end()),
              c.nodes);
    EXPECT_EQ(app->tasksInStore(), c.taskCount);
    // The report entry reads "False" only for code 1 and stays empty for every other code.
    EXPECT_EQ(app->reportMap()["Task in File"].asString(), c.code == 1 ? "False" : "");
  }
}

// Numbers reach the node texts (and so the helm) in the JSON library's text forms.
TEST_F(TaskFile, ValueTexts) {
  // Each row gives one JSON number and the text that must appear for it in the node.
  const struct {
    const char* json;
    const char* text;
  } cases[] = {
      {"10", "10"},
      {"10.0", "10.0"},
      {"0.1", "0.10000000000000001"},
      {"1e21", "1e+21"},
      {"-4.5", "-4.5"},
      {"-0.0", "-0.0"},
      {"1e16", "10000000000000000.0"},
      {"12345678901234567890", "12345678901234567890"},
      {"-7", "-7"},
  };
  start();
  for (const auto& c : cases) {
    // The same number goes into north, east, depth and speed, so one expected text covers all four
    // fields.
    writeStore(Store({Plan("p1", {Point("a", c.json, c.json, c.json, c.json, "point")})}));
    ASSERT_EQ(app->readTaskFile("p1"), 0) << c.json;
    const std::string t = c.text;
    // For example 0.1 comes out as 0.10000000000000001 and 1e16 as 10000000000000000.0, so the
    // helm receives these forms and not the text written in the store.
    EXPECT_EQ(app->queuedNodes().front(), "@1," + t + "," + t + "," + t + "," + t + ",a");
  }
}

// getWord splits on every comma and counts fields from zero, so a name holding a comma is cut:
// index 5 of "@2,1,2,3,4,wp,1" gives "wp".
TEST(NodeText, FieldsAndAccessors) {
  const struct {
    const char* text;
    int index;
    const char* word;
    bool found;
  } words[] = {
      {"@1,1,2,3,4,wp1", 5, "wp1", true},
      {"@1,1,2,3,4,wp1", 0, "@1", true},
      {"@1,1,2,3,4,wp1", 6, "wp1", false},
      {"", 0, "", true},
      {"", 5, "", false},
      {"@2,1,2,3,4,wp,1", 5, "wp", true},
      {"a,,b", 1, "", true},
      {"a,b,", 2, "", true},
  };
  for (const auto& w : words) {
    // Starting from "stale" shows that a missing field returns false and also sets the word to "",
    // and that an empty field between two commas counts as found.
    std::string word = "stale";
    EXPECT_EQ(SortieClerk::getWord(w.text, w.index, word), w.found) << w.text << " " << w.index;
    EXPECT_EQ(word, w.word) << w.text << " " << w.index;
  }

  // The type comes from the digit after '@': 1, 2 and 3 map to the three kinds, while empty text
  // or any other digit gives NOTYPE.
  EXPECT_EQ(SortieClerk::getTaskTpye("@1,1,2,3,4,a"), SortieClerk::WAYPOINTS);
  EXPECT_EQ(SortieClerk::getTaskTpye("@2,1,2,3,4,a"), SortieClerk::WAYPOLYGON);
  EXPECT_EQ(SortieClerk::getTaskTpye("@3,1,2,3,4,a"), SortieClerk::CONSTHEADING);
  EXPECT_EQ(SortieClerk::getTaskTpye(""), SortieClerk::NOTYPE);
  EXPECT_EQ(SortieClerk::getTaskTpye("@4,1"), SortieClerk::NOTYPE);

  // A helper whose field is missing returns "" and prints one warning line. getNodeName on empty
  // text prints nothing, so only three lines are expected.
  testing::internal::CaptureStdout();
  EXPECT_EQ(SortieClerk::getWayPoint("@1,10.0,-4.5,2,1.5,wp1"), "10.0,-4.5");
  EXPECT_EQ(SortieClerk::getWayPoint("@1,10.0"), "");
  EXPECT_EQ(SortieClerk::getDepth("@1,1,2"), "2");
  EXPECT_EQ(SortieClerk::getSpeed("@1,1,2,3"), "3");
  EXPECT_EQ(SortieClerk::getNodeName(""), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warming: read WayPoint Parm Filed\nWarming: read Depth Parm Filed\n"
            "Warming: read Speed Parm Filed\n");

  // On an empty list getNode returns "" and prints nothing.
  std::list<std::string> empty;
  testing::internal::CaptureStdout();
  EXPECT_EQ(SortieClerk::getNode(empty), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  std::list<std::string> two{"@1,1,2,3,4,a", "@2,5,6,7,8,b"};
  testing::internal::CaptureStdout();
  // getNode prints the count before it removes the front node, which is why the output says 2 and
  // one node is left.
  EXPECT_EQ(SortieClerk::getNode(two), "@1,1,2,3,4,a");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "The remaining number of nodes is: 2\nCurrent Node is @1,1,2,3,4,a\n");
  EXPECT_EQ(two.size(), 1u);
}

// What sending one node posts, by the queue behind it, the helm flags and the node sent
// before it in the same task.
TEST_F(TaskFile, SendNodeTable) {
  const std::string wp = "@1,10.0,-4.5,2,1.5,wp1";
  const std::string a = "@2,10.0,-4.5,2,1.5,a";
  const std::string b = "@2,12.0,0.0,3,1,b";
  const std::string c = "@2,14.5,1,3,1,c";
  const std::string pt = "@1,0,0,1,1,home";
  // A track vertex posts its polygon twice, once on each side of the behaviour name, and then
  // speed before depth. The vertices run from the node through the track nodes that follow it in
  // the queue and stop at the first point node, so a followed by b, pt, c gives
  // 10.0,-4.5:12.0,0.0.
  const std::vector<std::string> polygonAB{"WPT_UPDATE=polygon=10.0,-4.5:12.0,0.0#speed=1.5",
                                           "WPT_UPDATE=name=way_track",
                                           "WPT_UPDATE=polygon=10.0,-4.5:12.0,0.0#speed=1.5",
                                           "SPEED_UPDATE=speed=1.5", "DEPTH_UPDATE=depth=2"};
  const std::vector<std::string> polygonBC{
      "WPT_UPDATE=polygon=12.0,0.0:14.5,1#speed=1", "WPT_UPDATE=name=way_track",
      "WPT_UPDATE=polygon=12.0,0.0:14.5,1#speed=1", "SPEED_UPDATE=speed=1", "DEPTH_UPDATE=depth=3"};
  // A vertex that continues a polygon already posted sends only its speed and depth.
  const std::vector<std::string> continuesB{"SPEED_UPDATE=speed=1", "DEPTH_UPDATE=depth=3"};
  struct Case {
    const char* what;
    std::vector<std::string> before;  // nodes sent earlier in the same task
    std::string node;
    std::list<std::string> queue;
    bool pointReached;  // CurrentPointComplete
    bool ended;         // END_WayPoint
    std::vector<std::string> postings;
  };
  // A waypoint posts depth before speed, the reverse of a vertex. Continuing needs all three
  // conditions together: CurrentPointComplete true, END_WayPoint false, and a track node sent
  // earlier in the same task. Without any one of them, or after a waypoint, the full polygon is
  // posted again.
  const Case cases[] = {
      {"waypoint: north first",
       {},
       wp,
       {a},
       false,
       false,
       {"WPT_UPDATE=points=10.0,-4.5#speed=1.5", "WPT_UPDATE=name=way_topoint",
        "DEPTH_UPDATE=depth=2", "SPEED_UPDATE=speed=1.5"}},
      {"vertex with the vertices behind it, up to a point",
       {},
       a,
       {b, pt, c},
       false,
       false,
       polygonAB},
      {"last vertex alone",
       {},
       c,
       {},
       false,
       false,
       {"WPT_UPDATE=polygon=14.5,1#speed=1", "WPT_UPDATE=name=way_track",
        "WPT_UPDATE=polygon=14.5,1#speed=1", "SPEED_UPDATE=speed=1", "DEPTH_UPDATE=depth=3"}},
      {"reached vertex of the polygon posted", {a}, b, {c}, true, false, continuesB},
      {"reached vertex, helm behaviour ended", {a}, b, {c}, true, true, polygonBC},
      {"only the end flag", {a}, b, {c}, false, true, polygonBC},
      {"no flag", {a}, b, {c}, false, false, polygonBC},
      {"first node of the task posts in full", {}, b, {c}, true, false, polygonBC},
      {"after a waypoint the polygon is new", {wp}, b, {c}, true, false, polygonBC},
      {"unknown type posts nothing", {}, "@9,1,2,3,4,x", {a}, true, false, {}},
  };
  // An empty plan lets readTaskFile return 0, which starts the new task each case needs, without
  // queuing anything.
  writeStore(Store({Plan("p1", {})}));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    start();
    ASSERT_EQ(app->readTaskFile("p1"), 0);  // a new task
    std::list<std::string> behind;
    // The earlier nodes go out with an empty queue behind them, so each one posts only itself.
    for (const std::string& node : k.before) app->sendNode(node, behind);
    // The flags arrive after the earlier sends and before the node under test, so only the node
    // under test can read them.
    harness->Mail({sortietest::Text("END_WayPoint", k.ended ? "true" : "false"),
                   sortietest::Text("CurrentPointComplete", k.pointReached ? "true" : "false")});
    // Throwing away what the earlier sends posted leaves only the postings of the node under test
    // for the comparison.
    takePostings();
    std::list<std::string> queue = k.queue;
    // sendNode returns true even for an unknown type that posts nothing.
    EXPECT_TRUE(app->sendNode(k.node, queue));
    EXPECT_EQ(takePostings(), k.postings);
    EXPECT_EQ(queue, k.queue) << "the queue is left as it was";
    // Both helm flags are cleared: the next vertex posts its polygon in full.
    std::list<std::string> none;
    app->sendNode(c, none);
    // Five postings is the full polygon form traced above: two polygon updates, the name, the
    // speed and the depth.
    EXPECT_EQ(takePostings().size(), 5u);
  }
}

}  // namespace
