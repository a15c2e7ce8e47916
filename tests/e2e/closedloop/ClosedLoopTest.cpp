// The bench mission end to end: pAntler starts every program of missions/bench.moos with the
// helm and vehicle stand-ins; a console stores a two-point plan near the origin on the surface
// link and starts it; the test follows the plan to its end on the bus, in the board emulator's
// output and in the log tree. The binary has a network namespace of its own (the mission's fixed
// ports).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "BusTestSupport.h"
#include "ImcConsole.h"
#include "JsonText.h"
#include "OwnNetwork.h"
#include "PlanSamples.h"
#include "ProcessSupport.h"
#include "dune/DUNE.h"

namespace fs = std::filesystem;

namespace {

// The bench mission's origin, and the plan's two points: 12 m north of it, then 12 m east.
constexpr double kOriginLon = -70.330398559570312;
constexpr double kOriginLat = 43.825298309326172;
constexpr double kMetresPerDegreeLat = 111132.0;
const double kMetresPerDegreeLon = 111320.0 * std::cos(kOriginLat * M_PI / 180.0);
constexpr double kStartupPatience = 30.0;
constexpr double kPlanPatience = 60.0;

class ClosedLoopBench : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_OWN_NETWORK();
    run = testsupport::MakeTempDir();
    // The bench mission as it stands, with its one path into the source tree made absolute.
    std::string mission =
        testsupport::ReadFile(std::string(SUITE_SOURCE_DIR) + "/missions/bench.moos");
    mission = std::regex_replace(mission, std::regex(R"(\.\./\.\./missions/)"),
                                 std::string(SUITE_SOURCE_DIR) + "/missions/");
    std::ofstream(run + "/bench.moos") << mission;
    ASSERT_TRUE(launcher.Start(
        "/bin/sh",
        {"-c", "cd '" + run + "' && exec '" + testsupport::BinPath("pAntler") + "' bench.moos"},
        run + "/antler.log"));
    ASSERT_TRUE(testsupport::WaitForTcpPort(9000, kStartupPatience)) << launcher.Output();
    ASSERT_TRUE(observer.Start(9000, "tClosedLoop"));
    ASSERT_TRUE(
        observer.Subscribe({"uMission_task_fb", "RUN", "uAWD_errorMsg2_fb", "uAWD_errorMsg3_fb"}));
    ASSERT_TRUE(testsupport::WaitForTcpPort(8000, kStartupPatience)) << launcher.Output();
    ASSERT_TRUE(console.connect(8000));
  }

  void TearDown() override {
    if (launcher.Pid() > 0) {
      launcher.Signal(SIGTERM);  // the launcher stops its programs
      if (!launcher.Wait(15)) launcher.Stop(0);
    }
    if (!run.empty() && !HasFailure()) fs::remove_all(run);
  }

  std::string programOutput(const std::string& name) const {
    return testsupport::ReadFile(run + "/" + name + ".log");
  }

  // The task feedback records received so far, as (state, task name).
  std::vector<std::pair<int, std::string>> taskStates() {
    std::vector<std::pair<int, std::string>> states;
    for (const CMOOSMsg& msg : observer.ReceivedOf("uMission_task_fb")) {
      Json::Value record;
      if (!jsontext::parseJsonObject(msg.GetString(), record)) continue;
      states.push_back({record["state"].asInt(), record["taskName"].asString()});
    }
    return states;
  }

  // True once the plan has been seen running (state 3) and then idle again (state 1).
  bool planRanToItsEnd(const std::string& plan) {
    observer.Poll();
    bool running = false;
    for (const auto& [state, task] : taskStates()) {
      if (state == 3 && task == plan) running = true;
      if (running && state == 1 && task == plan) return true;
    }
    return false;
  }

  // Lines of a log file of the one run directory below logs/.
  std::vector<std::string> logLines(const std::string& file) const {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(run + "/logs")) {
      if (entry.path().filename() != file) continue;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
  }

  std::string run;
  testsupport::ChildProcess launcher;
  bustest::Observer observer;
  topsidetest::ImcConsole console;
};

TEST_F(ClosedLoopBench, APlanFromAConsoleRunsToItsEnd) {
  const double north = 12.0 / kMetresPerDegreeLat;
  const double east = 12.0 / kMetresPerDegreeLon;
  const Json::Value plan = topsidetest::samplePlan(
      "e2e", {{kOriginLon, kOriginLat + north}, {kOriginLon + east, kOriginLat + north}},
      kOriginLon, kOriginLat);
  IMC::PlanDB store;
  store.op = IMC::PlanDB::DBOP_SET;
  store.info = jsontext::writeJsonText(plan);
  store.setTimeStamp();
  ASSERT_TRUE(console.send(store));
  IMC::PlanControl start;
  start.op = IMC::PlanControl::PC_START;
  start.plan_id = "e2e";
  start.setTimeStamp();
  ASSERT_TRUE(console.send(start));

  ASSERT_TRUE(testsupport::WaitUntil([&] { return planRanToItsEnd("e2e"); }, kPlanPatience))
      << "task management:\n"
      << programOutput("pSortieWatch") << "\nhelm:\n"
      << programOutput("pHelmLite");

  // The helm was switched on for the plan and off at its end.
  const std::vector<CMOOSMsg> run_flags = observer.ReceivedOf("RUN");
  ASSERT_FALSE(run_flags.empty());
  EXPECT_TRUE(std::any_of(run_flags.begin(), run_flags.end(),
                          [](const CMOOSMsg& m) { return m.GetString() == "true"; }));
  EXPECT_EQ(run_flags.back().GetString(), "false");

  // The board received command frames with thrust while the plan ran.
  const std::string board = programOutput("pBenchBoard");
  const std::regex thrust_line(R"(thrust: (\d+))");
  bool thrusted = false;
  for (auto it = std::sregex_iterator(board.begin(), board.end(), thrust_line);
       it != std::sregex_iterator(); ++it)
    thrusted = thrusted || std::stoi((*it)[1]) > 0;
  EXPECT_TRUE(thrusted) << "no command frame with thrust reached the board";

  // No fault record ever carried a fault.
  for (const char* key : {"uAWD_errorMsg2_fb", "uAWD_errorMsg3_fb"}) {
    const std::vector<CMOOSMsg> records = observer.ReceivedOf(key);
    EXPECT_FALSE(records.empty()) << key;
    for (const CMOOSMsg& msg : records) {
      Json::Value record;
      ASSERT_TRUE(jsontext::parseJsonObject(msg.GetString(), record)) << msg.GetString();
      EXPECT_EQ(record["FaultLevel"].asInt(), 0) << key << ": " << msg.GetString();
    }
  }

  // The vehicle data and the mission history of the run are in the log tree.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        const std::vector<std::string> history = logLines("missionHistory.log");
        return std::any_of(history.begin(), history.end(), [](const std::string& line) {
          return line.find(",3,e2e,") != std::string::npos;
        });
      },
      bustest::kPatience))
      << testsupport::ReadFile(run + "/pLogVault.log");
  EXPECT_GT(logLines("auvData.log").size(), 10u);
}

}  // namespace
