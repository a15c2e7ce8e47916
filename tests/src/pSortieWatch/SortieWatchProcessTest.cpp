// pSortieWatch as a process with the real MOOSDB: uPokeDB starts a two-point plan of a fixture
// plan store and plays the helm's completion flags, uWatch prints what goes to the helm. In a
// network namespace of its own, so the fixed bus port never meets another test's.
#include <gtest/gtest.h>

#include "JsonText.h"
#include "ProcessFixture.h"
#include "support/SampleStore.h"

namespace {

using bustest::kPatience;
using testsupport::ChildProcess;

class SortieWatchProcess : public testsupport::ProcessFixture {
 protected:
  void SetUpProcesses() override {
    const std::string store = writeFile("plans.json", sortietest::TwoWaypointStore());
    writeMission("PlanConfigPath = " + store +
                     "\n\nProcessConfig = pSortieWatch\n{\n  AppTick = 10\n  CommsTick = 20\n"
                     "  PLANCONFIGPATH = " +
                     store + "\n}\n",
                 "bench.moos");
    ASSERT_TRUE(server.Start(bustest::kBusPort, inFolder("moosdb.log")));
  }

  // Posts one text with uPokeDB and waits for it to exit confirmed.
  void poke(const std::string& variable, const std::string& text) {
    ASSERT_TRUE(ProcessFixture::poke({variable + ":=" + text}))
        << testsupport::ReadFile(inFolder("uPokeDB.log"));
  }

  std::vector<bustest::WatchedPosting> postings() const {
    return bustest::WatchedPostings(watch.Output());
  }

  // Waits until uWatch has printed `count` postings of key = value.
  bool waitFor(const std::string& key, const std::string& value, size_t count = 1) {
    return testsupport::WaitUntil(
        [&] {
          size_t seen = 0;
          for (const bustest::WatchedPosting& p : postings())
            seen += p.key == key && p.value == value;
          return seen >= count;
        },
        kPatience);
  }

  ChildProcess& watch = child();
  ChildProcess& clerk = child();
};

TEST_F(SortieWatchProcess, RunsATwoPointPlanToItsEnd) {
  const std::vector<std::string> helm{"WPT_UPDATE", "SPEED_UPDATE", "DEPTH_UPDATE", "RUN",
                                      "MOOS_MANUAL_OVERRIDE"};
  std::vector<std::string> watchArguments{mission, "uMission_task_fb"};
  watchArguments.insert(watchArguments.end(), helm.begin(), helm.end());
  ASSERT_TRUE(startProgram(watch, "uWatch", watchArguments, "watch"));
  ASSERT_TRUE(bustest::WaitForLine(watch, "uWatch_", kPatience)) << watch.Output();

  ASSERT_TRUE(startProgram(clerk, "pSortieWatch", {mission}));
  // The first reset step: subscribed, configured and stepping.
  ASSERT_TRUE(waitFor("MOOS_MANUAL_OVERRIDE", "true")) << clerk.Output() << watch.Output();

  poke("uMission_action_cmd", R"({"action": "start", "taskName": "p1"})");
  ASSERT_TRUE(waitFor("RUN", "true")) << clerk.Output();
  poke("CurrentPointComplete", "true");
  ASSERT_TRUE(waitFor("SPEED_UPDATE", "speed=1")) << clerk.Output();
  poke("END_WayPoint", "true");
  // The finish, and the idle reset two ticks later.
  ASSERT_TRUE(waitFor("MOOS_MANUAL_OVERRIDE", "true", 3)) << clerk.Output();

  std::vector<std::string> toHelm;
  std::vector<Json::Value> feedback;
  for (const bustest::WatchedPosting& p : postings()) {
    EXPECT_EQ(p.source, "pSortieWatch");
    if (p.key == "uMission_task_fb") {
      Json::Value record;
      ASSERT_TRUE(jsontext::parseJsonObject(p.value, record)) << p.value;
      feedback.push_back(record);
    } else {
      toHelm.push_back(p.key + "=" + p.value);
    }
  }
  EXPECT_EQ(
      toHelm,
      (std::vector<std::string>{
          // connection
          "RUN=false", "RUN=false",
          "WPT_UPDATE=lead=8#lead_damper=1#capture_line=true#capture_radius=5#slip_"
          "radius=15",
          // first reset step
          "RUN=false", "MOOS_MANUAL_OVERRIDE=true",
          // the start
          "WPT_UPDATE=points=10.0,-4.5#speed=1.5", "WPT_UPDATE=name=way_topoint",
          "DEPTH_UPDATE=depth=2", "SPEED_UPDATE=speed=1.5", "RUN=true",
          "MOOS_MANUAL_OVERRIDE=false",
          // wp1 reached
          "WPT_UPDATE=points=0.10000000000000001,3.25#speed=1", "WPT_UPDATE=name=way_topoint",
          "DEPTH_UPDATE=depth=2.5", "SPEED_UPDATE=speed=1",
          // wp2 reached: the finish, then the idle reset
          "RUN=false", "MOOS_MANUAL_OVERRIDE=true", "RUN=false", "MOOS_MANUAL_OVERRIDE=true"}))
      << clerk.Output();

  std::vector<std::string> destinations;
  for (const Json::Value& record : feedback) {
    const std::string name = record["destName"].asString();
    if (!name.empty() && (destinations.empty() || destinations.back() != name))
      destinations.push_back(name);
  }
  EXPECT_EQ(destinations, (std::vector<std::string>{"wp1", "wp2"}));
  ASSERT_FALSE(feedback.empty());
  EXPECT_EQ(feedback.back()["state"].asInt(), 1);
  EXPECT_EQ(feedback.back()["taskName"].asString(), "p1");
  EXPECT_EQ(feedback.back()["errorCode"].asInt(), 0);
  EXPECT_NE(clerk.Output().find("pSortieClerk launching as pSortieWatch\n"), std::string::npos)
      << clerk.Output();
}

}  // namespace
