// pSortieWatch as a process whose bus connection is cut mid-task: it connects again and the
// server hands it the current values, the task's start and the operator's manual-off flag among
// them. The start is carried out once and the flag taken changes nothing: the task goes on from
// the point it holds, neither ended nor run again from its first. A completion flag the helm
// posted during the outage advances it.
#include <gtest/gtest.h>

#include <algorithm>

#include "JsonReadings.h"
#include "JsonText.h"

#include "BusRelay.h"
#include "ProcessFixture.h"
#include "support/SampleStore.h"

namespace {

using bustest::kPatience;

class SortieReconnection : public testsupport::ProcessFixture {
 protected:
  void SetUpProcesses() override {
    const std::string store = writeFile("plans.json", sortietest::TwoWaypointStore());
    startBus({"RUN", "uMission_task_fb", "WPT_UPDATE", "MOOS_MANUAL_OVERRIDE"});
    ASSERT_TRUE(relay.start(0, bustest::kBusPort));
    // The clerk reaches the server only through the relay.
    relayedMission = writeFile("relayed.moos",
                               bustest::Mission(relay.port(),
                                                "ProcessConfig = pSortieWatch\n{\n  AppTick = 10\n"
                                                "  CommsTick = 20\n  PLANCONFIGPATH = " +
                                                    store + "\n}\n"));
  }

  // The clerk's postings of `key` (with `value`, when given) received so far.
  size_t countOf(const std::string& key, const std::string& value = "") {
    size_t count = 0;
    for (const CMOOSMsg& msg : observer.ReceivedOf(key))
      count += msg.GetSource() == "pSortieWatch" && (value.empty() || msg.GetString() == value);
    return count;
  }
  bool waitForCount(const std::string& key, const std::string& value, size_t count) {
    return testsupport::WaitUntil([&] { return countOf(key, value) >= count; }, kPatience);
  }

  // The states of the clerk's feedback records received so far.
  std::vector<int> feedbackStates() {
    std::vector<int> states;
    for (const CMOOSMsg& msg : observer.ReceivedOf("uMission_task_fb")) {
      Json::Value record;
      if (msg.GetSource() == "pSortieWatch" && jsontext::parseJsonObject(msg.GetString(), record))
        states.push_back(jsontext::memberOf(record, "state").asInt());
    }
    return states;
  }

  const std::string wp1 = "points=10.0,-4.5#speed=1.5";
  const std::string wp2 = "points=0.10000000000000001,3.25#speed=1";
  testsupport::BusRelay relay;
  std::string relayedMission;
  testsupport::ChildProcess& clerk = child();
};

TEST_F(SortieReconnection, ARenewedConnectionLeavesTheTaskGoingOnFromItsPoint) {
  ASSERT_TRUE(startProgram(clerk, "pSortieWatch", {relayedMission}));
  ASSERT_TRUE(waitForCount("uMission_task_fb", "", 3)) << clerk.Output();
  // The usual step before a start: manual control off.
  ASSERT_TRUE(observer.PostNumber("uManual_enable_cmd", 0));
  ASSERT_TRUE(observer.PostText("uMission_action_cmd", R"({"action":"start","taskName":"p1"})"));
  ASSERT_TRUE(waitForCount("RUN", "true", 1)) << clerk.Output();
  ASSERT_TRUE(observer.PostText("CurrentPointComplete", "true"));
  ASSERT_TRUE(waitForCount("WPT_UPDATE", wp2, 1)) << clerk.Output();

  const size_t stopsBefore = countOf("RUN", "false");
  relay.cut();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return relay.accepted() >= 2; }, kPatience))
      << clerk.Output();
  // The renewed connection stops the helm, and the next step gives it wp2 again.
  ASSERT_TRUE(waitForCount("RUN", "false", stopsBefore + 1)) << clerk.Output();
  ASSERT_TRUE(waitForCount("RUN", "true", 2)) << clerk.Output();
  ASSERT_TRUE(waitForCount("MOOS_MANUAL_OVERRIDE", "false", 2)) << clerk.Output();
  EXPECT_EQ(countOf("WPT_UPDATE", wp2), 2u) << clerk.Output();
  EXPECT_EQ(countOf("WPT_UPDATE", wp1), 1u) << "not run again from its first point";
  ASSERT_TRUE(waitForCount("uMission_task_fb", "", countOf("uMission_task_fb") + 10))
      << clerk.Output();
  // From the start on, every feedback record shows the task running.
  const std::vector<int> states = feedbackStates();
  const auto running = std::find(states.begin(), states.end(), 3);
  ASSERT_NE(running, states.end());
  EXPECT_TRUE(std::all_of(running, states.end(), [](int state) { return state == 3; }))
      << clerk.Output();

  // The next completion flag ends the task as a normal end does.
  ASSERT_TRUE(observer.PostText("END_WayPoint", "true"));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return feedbackStates().back() == 1; }, kPatience))
      << clerk.Output();
  EXPECT_EQ(clerk.Output().find("Sortie Clerk Status is Run!!!"),
            clerk.Output().rfind("Sortie Clerk Status is Run!!!"))
      << "the start is carried out once\n"
      << clerk.Output();
}

TEST_F(SortieReconnection, ACompletionFlagPostedDuringTheOutageAdvancesTheTask) {
  ASSERT_TRUE(startProgram(clerk, "pSortieWatch", {relayedMission}));
  ASSERT_TRUE(waitForCount("uMission_task_fb", "", 3)) << clerk.Output();
  ASSERT_TRUE(observer.PostText("uMission_action_cmd", R"({"action":"start","taskName":"p1"})"));
  ASSERT_TRUE(waitForCount("RUN", "true", 1)) << clerk.Output();

  relay.hold(true);  // the outage lasts until the helm has reported wp1 reached
  relay.cut();
  ASSERT_TRUE(observer.PostText("CurrentPointComplete", "true"));
  ASSERT_TRUE(observer.Client().Flush(kPatience));
  relay.hold(false);

  // The renewed connection's resets do not clear the report: the helm is given wp2, and wp1
  // only the once.
  ASSERT_TRUE(waitForCount("WPT_UPDATE", wp2, 1)) << clerk.Output();
  ASSERT_TRUE(waitForCount("RUN", "true", 2)) << clerk.Output();
  EXPECT_EQ(countOf("WPT_UPDATE", wp1), 1u) << clerk.Output();
  ASSERT_TRUE(waitForCount("uMission_task_fb", "", countOf("uMission_task_fb") + 3));
  const std::vector<int> states = feedbackStates();
  EXPECT_EQ(states.back(), 3) << clerk.Output();
}

}  // namespace
