// pSortieWatch under the launcher pAntler with the real MOOSDB, pAlarmWarden and pLogVault, in a
// network namespace of its own (the bus port is fixed): while a task runs, pLogVault is killed;
// once the grace time has passed, fault handling posts a level-2 record at every fault cycle, and
// task management ends the task once and stays idle with the fault number.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "JsonReadings.h"
#include "JsonText.h"
#include "ProcessFixture.h"
#include "support/SampleStore.h"

namespace {

constexpr double kPatience = 60.0;  // the grace time of fault handling, and a loaded machine
// Fault cycles to wait for once the task has ended: each posts the level-2 record again.
constexpr size_t kCyclesAfterTheEnd = 8;
const char* const kRecord2 = "uAWD_errorMsg2_fb";
const char* const kFeedback = "uMission_task_fb";

// The programs, at the bench's rates. Fault handling watches only the clients of the bus: a
// program counts as missing once it has been seen there and is gone, never because it connected
// late.
std::string Programs(const std::string& store) {
  const auto block = [](const std::string& name, const std::string& lines) {
    return "ProcessConfig = " + name + "\n{\n  AppTick = 4\n  CommsTick = 4\n" + lines + "}\n";
  };
  return "LogEnable = false\n"
         "ProcessConfig = ANTLER\n{\n"
         "  MSBetweenLaunches = 50\n"
         "  Run = MOOSDB @ NewConsole = false\n"
         "  Run = pLogVault @ NewConsole = false\n"
         "  Run = pSortieWatch @ NewConsole = false\n"
         "  Run = pAlarmWarden @ NewConsole = false\n"
         "}\n" +
         block("pAlarmWarden", "  watch_all = dbclients\n") + block("pLogVault", "") +
         block("pSortieWatch", "  PLANCONFIGPATH = " + store + "\n");
}

Json::Value parsed(const CMOOSMsg& msg) {
  Json::Value value;
  jsontext::parseJson(msg.GetString(), value);
  return value;
}

class SortieWatchFaultProcess : public testsupport::ProcessFixture {
 protected:
  void SetUpProcesses() override {
    writeMission(Programs(writeFile("plans.json", sortietest::TwoWaypointStore())), "sortie.moos",
                 "sortie");
  }

  std::string outputs() const {
    std::string text = launcher.Output();
    for (const char* name : {"pSortieWatch", "pAlarmWarden", "pLogVault"})
      text += "\n--- " + std::string(name) + "\n" +
              testsupport::ReadFile(inFolder(std::string(name) + ".log"));
    return text;
  }

  // Index in the observer's mail of the first message of `key` with `value` from index `from`
  // on, or -1.
  long firstAt(const std::string& key, const std::string& value, size_t from = 0) {
    const std::vector<CMOOSMsg>& mail = observer.Poll();
    for (size_t at = from; at < mail.size(); ++at)
      if (mail[at].GetKey() == key && mail[at].GetString() == value) return static_cast<long>(at);
    return -1;
  }

  // How many messages of `key` with `value` the observer got from index `from` on.
  size_t countFrom(const std::string& key, const std::string& value, size_t from) {
    const std::vector<CMOOSMsg>& mail = observer.Poll();
    size_t count = 0;
    for (size_t at = from; at < mail.size(); ++at)
      count += mail[at].GetKey() == key && mail[at].GetString() == value;
    return count;
  }

  // The task feedback records from index `from` on.
  std::vector<Json::Value> feedbackFrom(size_t from) {
    const std::vector<CMOOSMsg>& mail = observer.Poll();
    std::vector<Json::Value> records;
    for (size_t at = from; at < mail.size(); ++at)
      if (mail[at].GetKey() == kFeedback) records.push_back(parsed(mail[at]));
    return records;
  }

  // True once a process-status record shows every one of `names` present.
  bool present(const std::vector<std::string>& names) {
    const std::vector<CMOOSMsg> statuses = observer.ReceivedOf("MoosAppStatus");
    if (statuses.empty()) return false;
    const Json::Value status = parsed(statuses.back());
    for (const std::string& name : names)
      if (jsontext::memberOf(jsontext::memberOf(status, name.c_str()), "Status") != "OK")
        return false;
    return true;
  }

  testsupport::ChildProcess& launcher = child(5.0);
};

TEST_F(SortieWatchFaultProcess, AKilledProgramEndsTheRunningTaskOnce) {
  ASSERT_TRUE(startLauncher(launcher, mission));
  ASSERT_TRUE(testsupport::WaitForTcpPort(bustest::kBusPort, kPatience)) << outputs();
  ASSERT_TRUE(observer.Start(bustest::kBusPort, "tSortieObserver")) << outputs();
  ASSERT_TRUE(observer.Subscribe(
      {kFeedback, "RUN", "MOOS_MANUAL_OVERRIDE", kRecord2, "uAWD_errorMsg3_fb", "MoosAppStatus"}));

  // Fault handling sees both programs, task management steps idle, and no fault is raised yet.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        return present({"pLogVault", "pSortieWatch"});
      },
      kPatience))
      << outputs();
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        const std::vector<Json::Value> records = feedbackFrom(0);
        return !records.empty() && records.back()["state"] == 1;
      },
      kPatience))
      << outputs();
  ASSERT_TRUE(observer.WaitForCount(kRecord2, 1, kPatience)) << outputs();
  ASSERT_EQ(parsed(observer.ReceivedOf(kRecord2).back())["FaultLevel"], 0) << outputs();

  ASSERT_TRUE(observer.PostText("uMission_action_cmd", R"({"action": "start", "taskName": "p1"})"));
  long running = -1;
  ASSERT_TRUE(
      testsupport::WaitUntil([&] { return (running = firstAt("RUN", "true")) >= 0; }, kPatience))
      << outputs();

  const pid_t logVault = testsupport::LaunchedPid(launcher.Output(), "pLogVault");
  ASSERT_GT(logVault, 0) << launcher.Output();
  ASSERT_EQ(kill(logVault, SIGKILL), 0);

  // The task ends through the reset step.
  long ended = -1;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return (ended = firstAt("RUN", "false", static_cast<size_t>(running))) >= 0; },
      kPatience))
      << outputs();
  // Fault handling goes on posting the fault, and task management stays idle under it.
  const size_t recordsAtTheEnd = observer.ReceivedOf(kRecord2).size();
  ASSERT_TRUE(observer.WaitForCount(kRecord2, recordsAtTheEnd + kCyclesAfterTheEnd, kPatience))
      << outputs();
  const Json::Value lastRecord = parsed(observer.ReceivedOf(kRecord2).back());
  EXPECT_EQ(lastRecord["FaultLevel"], 2) << lastRecord;
  EXPECT_FALSE(
      jsontext::memberOf(jsontext::memberOf(lastRecord, "FaultMsgs"), "uSoftWare_appMiss_fault")
          .isNull())
      << lastRecord;

  const size_t from = static_cast<size_t>(running);
  EXPECT_EQ(countFrom("RUN", "false", from), 1u) << outputs();
  EXPECT_EQ(countFrom("MOOS_MANUAL_OVERRIDE", "true", from), 1u) << outputs();
  EXPECT_EQ(countFrom("RUN", "true", from), 1u) << outputs();
  // From the reset step on, every feedback record shows idle with the fault number.
  const std::vector<Json::Value> settled = feedbackFrom(static_cast<size_t>(ended));
  ASSERT_GE(settled.size(), kCyclesAfterTheEnd);
  for (const Json::Value& record : settled) {
    EXPECT_EQ(record["state"], 1) << record;
    EXPECT_EQ(record["errorCode"], 1111) << record;
  }
  // Once at start-up, once at the end of the task.
  EXPECT_EQ(bustest::LinesStartingWith(testsupport::ReadFile(inFolder("pSortieWatch.log")),
                                       "Wating task start......")
                .size(),
            2u)
      << outputs();
}

}  // namespace
