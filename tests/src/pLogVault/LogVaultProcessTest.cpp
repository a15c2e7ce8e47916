// pLogVault as a process with the real MOOSDB, fed by uPokeDB, then killed with SIGKILL: every
// line it has acknowledged in its status report must be in its file, whole and once. In a
// network namespace of its own, so the fixed bus port never meets another test's.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "ProcessFixture.h"
#include "mbutil/MBUtils.h"

namespace {

namespace fs = std::filesystem;
using bustest::kPatience;

constexpr int kCommandCount = 120;

class LogVaultProcess : public testsupport::ProcessFixture {
 protected:
  void SetUpProcesses() override {
    startBus({"APPCAST", "uMotion_pose_log", "uMission_task_log", "uAWD_errorMsg_log",
              "uMotion_desired_log"});
    writeMission("LogEnable = true\nLogDir = " + folder +
                 "/logs\nVehicleName = alpha\nAuvDataLog = auv.log\n"
                 "MissionHistoryLog = mission.log\nClientCommandLog = client.log\n"
                 "FaultLog = fault.log\nDriveLoopLog = drive.log\n\n" +
                 bustest::Block("pLogVault", {"CommsTick = 20"}));
  }

  // True once a status report of pLogVault shows `entry` as its last entry.
  bool reportShows(const std::string& entry) {
    return testsupport::WaitUntil(
        [&] {
          for (const CMOOSMsg& report : observer.ReceivedOf("APPCAST"))
            if (report.GetSource() == "pLogVault" &&
                report.GetString().find("\n" + entry + "\n") != std::string::npos)
              return true;
          return false;
        },
        kPatience);
  }

  std::string runDirectory() const {
    std::vector<fs::path> runs;
    for (const auto& date : fs::directory_iterator(folder + "/logs/alpha"))
      for (const auto& time : fs::directory_iterator(date.path())) runs.push_back(time.path());
    return runs.size() == 1 ? runs[0].string() : "";
  }

  testsupport::ChildProcess& logVault = child();
};

TEST_F(LogVaultProcess, EveryAcknowledgedLineSurvivesAKill) {
  ASSERT_TRUE(startProgram(logVault, "pLogVault", {mission}, "out"));
  ASSERT_TRUE(reportShows("")) << logVault.Output();  // started and subscribed

  std::vector<std::string> commands;
  std::vector<std::string> pokes;
  for (int index = 0; index < kCommandCount; ++index) {
    commands.push_back("PlanDB Get:" + std::to_string(index) + ".000000");
    pokes.push_back("uClient_plandbGet_log:=" + commands.back());
  }
  pokes.push_back(R"(uDevice_monitor_fb:={"driveMode": 255, "rpm": -12, "currentLon": 121.5})");
  pokes.push_back(R"(uMission_task_fb:={"state": 3, "taskName": "T1", "destName": "P2"})");
  pokes.push_back(
      R"(uAWD_errorMsg2_fb:={"FaultLevel": 2, "FaultMsgs": {"a_fault": {"FaultID": [1, 2],)"
      R"( "FirstRecvTime": 0.25, "Source": "AUV"}, "b_fault": {"FaultID": [3]}}})");
  pokes.push_back("DESIRED_SPEED=1.5");
  ASSERT_TRUE(poke(pokes));
  // The converted lines go out and come back before they are written.
  for (const char* line :
       {"uMotion_pose_log", "uMission_task_log", "uAWD_errorMsg_log", "uMotion_desired_log"})
    ASSERT_TRUE(observer.WaitForCount(line, 1, kPatience)) << line << logVault.Output();
  // The marker comes after every line above, in the bus's order to pLogVault.
  ASSERT_TRUE(poke({"uClient_plandbGet_log:=marker"}));
  ASSERT_TRUE(reportShows("marker ")) << logVault.Output();
  logVault.Signal(SIGKILL);
  ASSERT_TRUE(logVault.Wait(kPatience));

  const std::string run = runDirectory();
  ASSERT_FALSE(run.empty());
  std::string expectedCommands;
  for (const std::string& command : commands) expectedCommands += command + " \n";
  EXPECT_EQ(testsupport::ReadFile(run + "/client.log"), expectedCommands + "marker \n");

  // One line after each header, as converted and posted.
  const std::vector<std::pair<std::string, std::string>> converted{
      {"auv.log", "uMotion_pose_log"},
      {"mission.log", "uMission_task_log"},
      {"fault.log", "uAWD_errorMsg_log"},
      {"drive.log", "uMotion_desired_log"}};
  for (const auto& [file, variable] : converted) {
    const std::string text = testsupport::ReadFile(run + "/" + file);
    const std::string posted = observer.ReceivedOf(variable).at(0).GetString();
    EXPECT_EQ(text.substr(text.find('\n') + 1), posted + " \n") << file;
  }
  EXPECT_NE(observer.ReceivedOf("uAWD_errorMsg_log")
                .at(0)
                .GetString()
                .find(",2,a_fault,[1,2],0.25,AUV\n"),
            std::string::npos);
}

}  // namespace
