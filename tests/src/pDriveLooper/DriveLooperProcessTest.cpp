// pDriveLooper as a process under its mission name pDriveLoop, with the real MOOSDB, fed by
// uPokeDB, in a network namespace of its own (so the bus can keep its usual port).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JsonText.h"
#include "ProcessFixture.h"

namespace {

using bustest::kPatience;

const char* const kCommand = "uMotion_control_cmd";
const char* const kFault = "uMotion_fault_fb";

class DriveLooperProcess : public testsupport::ProcessFixture {
 protected:
  void SetUpProcesses() override {
    startBus({kCommand, kFault, "HAS_CONTROL", "DB_CLIENTS"});
    writeMission(
        "ProcessConfig = pDriveLoop\n{\n  AppTick = 10\n  CommsTick = 10\n"
        "  delta_freqency = 20\n  config_file = " DRIVE_PID_FILE "\n}\n");
  }

  double lastFault() {
    const std::vector<CMOOSMsg> faults = observer.ReceivedOf(kFault);
    return faults.empty() ? -1 : faults.back().GetDouble();
  }

  testsupport::ChildProcess& drive = child();
};

TEST_F(DriveLooperProcess, RunsUnderItsAliasAndDrivesWhenFed) {
  ASSERT_TRUE(startProgram(drive, "pDriveLooper", {mission, "pDriveLoop"}));
  // Stepping, so connected and subscribed: the fault code comes every step.
  ASSERT_TRUE(observer.WaitForCount(kFault, 3, kPatience)) << drive.Output();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return observer.Listed({"pDriveLoop"}); }, kPatience));
  EXPECT_EQ(observer.ReceivedOf(kFault).front().GetSource(), "pDriveLoop");
  EXPECT_NE(drive.Output().find("pDriveLoopMk2 launching as pDriveLoop\n"), std::string::npos)
      << drive.Output();
  // Control off: only the one all-stop of the start.
  ASSERT_EQ(observer.ReceivedOf(kCommand).size(), 1u);

  ASSERT_TRUE(poke({"MOOS_MANUAL_OVERRIDE:=false", "NAV_HEADING=350", "NAV_SPEED=0", "NAV_DEPTH=0",
                    "NAV_PITCH=0", "DESIRED_HEADING=10", "DESIRED_SPEED=1.5", "DESIRED_DEPTH=5"}));
  // Driving while the values are fresh; nothing fed any more, they are stale after 2 s: the
  // all-stop and the fault code 1.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return lastFault() == 1; }, kPatience))
      << drive.Output();
  std::vector<Json::Value> commands;
  for (const CMOOSMsg& text : observer.ReceivedOf(kCommand)) {
    Json::Value record;
    ASSERT_TRUE(jsontext::parseJsonObject(text.GetString(), record)) << text.GetString();
    EXPECT_EQ(record["mode"].asInt(), 2);
    commands.push_back(record);
  }
  auto isStop = [](const Json::Value& record) {
    return record["thrust"].asInt() == 0 && record["rudder"].asInt() == 0 &&
           record["elevator"].asInt() == 0;
  };
  ASSERT_GE(commands.size(), 3u);
  EXPECT_TRUE(isStop(commands.front()));
  EXPECT_TRUE(isStop(commands.back()));
  for (size_t i = 1; i + 1 < commands.size(); ++i)
    EXPECT_GT(commands[i]["thrust"].asInt(), 0) << "command " << i;
  EXPECT_EQ(observer.ReceivedOf("HAS_CONTROL").front().GetString(), "true");
  EXPECT_TRUE(drive.Running());
}

TEST_F(DriveLooperProcess, EndsAtStartUpWithoutItsParameterFile) {
  writeMission("ProcessConfig = pDriveLoop\n{\n  config_file = /nonexistent/pid.json\n}\n",
               "broken.moos");
  ASSERT_TRUE(startProgram(drive, "pDriveLooper", {mission, "pDriveLoop"}));
  int status = 0;
  ASSERT_TRUE(drive.Wait(kPatience, &status));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(drive.Output().find("cannot open /nonexistent/pid.json"), std::string::npos)
      << drive.Output();
  EXPECT_TRUE(observer.ReceivedOf(kFault).empty());
}

}  // namespace
