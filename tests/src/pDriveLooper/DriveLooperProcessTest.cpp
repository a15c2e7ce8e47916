// pDriveLooper as a process under its mission name pDriveLoop, with the real MOOSDB, fed by
// uPokeDB or the test's own bus client, in a network namespace of its own (so the bus can keep
// its usual port).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "JsonText.h"
#include "ProcessFixture.h"
#include "moos/MOOSTime.h"

namespace {

using bustest::kPatience;

const char* const kCommand = "uMotion_control_cmd";
const char* const kFault = "uMotion_fault_fb";

// What a status report says of the loop rate: the step count of its header and the average
// steps per second since start-up; false when either is missing.
bool readLoopRate(const std::string& report, unsigned long& iteration, double& rate) {
  const std::string step_label = "(iteration ";
  const std::string rate_label = "Frequency Delta  : ";
  const size_t step_at = report.find(step_label);
  const size_t rate_at = report.find(rate_label);
  if (step_at == std::string::npos || rate_at == std::string::npos) return false;
  iteration = std::strtoul(report.c_str() + step_at + step_label.size(), nullptr, 10);
  rate = std::strtod(report.c_str() + rate_at + rate_label.size(), nullptr);
  return true;
}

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

// A stall of the whole program (as under SIGSTOP) leaves it with stale inputs and an average loop
// rate far below AppTick. Once the inputs are fresh again control stays off, and the lost-control
// code 1 must stay, not give way to the rate's 2: fault handling reads only the latest code.
TEST_F(DriveLooperProcess, LostControlCodeStaysAfterAStall) {
  ASSERT_TRUE(observer.Subscribe({"APPCAST"}));
  // Status reports, and with them the loop-rate check, every 0.4 s.
  writeMission(
      "ProcessConfig = pDriveLoop\n{\n  AppTick = 10\n  CommsTick = 10\n  delta_freqency = 20\n"
      "  tardy_helm_thresh = 1\n  tardy_nav_thresh = 1\n  term_reporting = quiet\n"
      "  term_report_interval = 0.4\n  config_file = " DRIVE_PID_FILE "\n}\n",
      "stall.moos");
  const double launched = MOOSTime();
  ASSERT_TRUE(startProgram(drive, "pDriveLooper", {mission, "pDriveLoop"}));
  ASSERT_TRUE(observer.WaitForCount(kFault, 1, kPatience)) << drive.Output();

  auto feedInputs = [&] {
    for (const char* nav : {"NAV_HEADING", "NAV_SPEED", "NAV_DEPTH", "NAV_PITCH"})
      observer.PostNumber(nav, 0);
    observer.PostNumber("DESIRED_HEADING", 10);
    observer.PostNumber("DESIRED_SPEED", 1.5);
    observer.PostNumber("DESIRED_DEPTH", 5);
  };
  auto driving = [&] {
    for (const CMOOSMsg& text : observer.ReceivedOf(kCommand)) {
      Json::Value record;
      if (jsontext::parseJsonObject(text.GetString(), record) && record["thrust"].asInt() > 0)
        return true;
    }
    return false;
  };
  // Control held on fresh inputs.
  ASSERT_TRUE(testsupport::WaitUntilRenewing(
      [&] {
        observer.PostText("MOOS_MANUAL_OVERRIDE", "false");
        feedInputs();
      },
      driving, 0.2, kPatience))
      << drive.Output();

  // Fed no more and stopped. At most 10 steps a second ran before, so a stall of twice that run
  // and 3 s more keeps the average rate below 6 a second (40 % off) for the 31 steps read after
  // it; it leaves every input older than its limit, and what was posted before it skewed.
  const double stall = 2 * (MOOSTime() - launched) + 3;
  const double stopped = MOOSTime();
  drive.Signal(SIGSTOP);
  const bool stalled =
      testsupport::WaitUntil([&] { return MOOSTime() >= stopped + stall; }, stall + kPatience);
  const double resumed = MOOSTime();
  drive.Signal(SIGCONT);
  ASSERT_TRUE(stalled);

  auto faultsSinceResume = [&] {
    std::vector<CMOOSMsg> faults = observer.ReceivedOf(kFault);
    faults.erase(std::remove_if(faults.begin(), faults.end(),
                                [&](const CMOOSMsg& msg) { return msg.GetTime() <= resumed; }),
                 faults.end());
    return faults;
  };
  // The first step after the stall finds the inputs stale; then they are fresh again.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !faultsSinceResume().empty(); }, kPatience))
      << drive.Output();
  EXPECT_EQ(faultsSinceResume().front().GetDouble(), 1);
  const size_t kWindow = 31;
  ASSERT_TRUE(testsupport::WaitUntilRenewing(
      feedInputs, [&] { return faultsSinceResume().size() >= kWindow; }, 0.2, kPatience))
      << drive.Output();
  const std::vector<CMOOSMsg> window = faultsSinceResume();

  // The loop-rate check ran within the window and found the rate off by more than 20 %.
  bool rate_off_reported = false;
  for (const CMOOSMsg& report : observer.ReceivedOf("APPCAST")) {
    unsigned long iteration = 0;
    double rate = 0;
    if (report.GetTime() > resumed && report.GetTime() < window[kWindow / 2].GetTime() &&
        readLoopRate(report.GetString(), iteration, rate) && iteration >= 10 && rate < 8)
      rate_off_reported = true;
  }
  EXPECT_TRUE(rate_off_reported) << drive.Output();

  // From the first 1 on, every code posted is 1.
  std::vector<double> codes;
  for (const CMOOSMsg& fault : observer.ReceivedOf(kFault))
    if (!codes.empty() || fault.GetDouble() == 1) codes.push_back(fault.GetDouble());
  ASSERT_GE(codes.size(), kWindow);
  EXPECT_EQ(codes, std::vector<double>(codes.size(), 1));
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
