// pSortieWatch as a process whose bus connection is cut mid-task: it connects again and the
// server hands it the current values, the task's start among them. The start is carried out
// once: the renewed connection ends the task, and the task is not run again from its first point.
#include <gtest/gtest.h>

#include "BusRelay.h"
#include "ProcessFixture.h"
#include "support/SampleStore.h"

namespace {

using bustest::kPatience;

class SortieReconnection : public testsupport::ProcessFixture {
 protected:
  void SetUpProcesses() override {
    const std::string store = writeFile("plans.json", sortietest::TwoWaypointStore());
    startBus({"RUN", "uMission_task_fb"});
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

  testsupport::BusRelay relay;
  std::string relayedMission;
  testsupport::ChildProcess& clerk = child();
};

TEST_F(SortieReconnection, ATaskIsNotRunAgainWhenTheConnectionIsRenewed) {
  ASSERT_TRUE(startProgram(clerk, "pSortieWatch", {relayedMission}));
  ASSERT_TRUE(waitForCount("uMission_task_fb", "", 3)) << clerk.Output();
  ASSERT_TRUE(observer.PostText("uMission_action_cmd", R"({"action":"start","taskName":"p1"})"));
  ASSERT_TRUE(waitForCount("RUN", "true", 1)) << clerk.Output();

  const size_t stopsBefore = countOf("RUN", "false");
  relay.cut();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return relay.accepted() >= 2; }, kPatience))
      << clerk.Output();
  // The renewed connection stops the helm; then a good many steps go by.
  ASSERT_TRUE(waitForCount("RUN", "false", stopsBefore + 1)) << clerk.Output();
  ASSERT_TRUE(waitForCount("uMission_task_fb", "", countOf("uMission_task_fb") + 20))
      << clerk.Output();
  EXPECT_EQ(countOf("RUN", "true"), 1u) << clerk.Output();
  EXPECT_EQ(clerk.Output().find("Sortie Clerk Status is Run!!!"),
            clerk.Output().rfind("Sortie Clerk Status is Run!!!"))
      << "the start is carried out once\n"
      << clerk.Output();
}

}  // namespace
