// The bench mission end to end: pAntler starts every program of missions/bench.moos with the
// helm and vehicle stand-ins; a console stores a two-point plan near the origin on the surface
// link and starts it; the test follows the plan to its end on the bus, in the board emulator's
// output and in the log tree. And the mission of the checkout, started from another folder,
// starts whole. The binary has a network namespace of its own (the mission's fixed ports).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Angles.h"
#include "AntlerBlock.h"
#include "ImcConsole.h"
#include "JsonText.h"
#include "PlanSamples.h"
#include "ProcessFixture.h"
#include "dune/DUNE.h"
#include "moos/ProcessConfigReader.h"

namespace fs = std::filesystem;

namespace {

// The bench mission's origin, and the plan's two points: 12 m north of it, then 12 m east.
constexpr double kOriginLon = -70.330398559570312;
constexpr double kOriginLat = 43.825298309326172;
constexpr double kMetresPerDegreeLat = 111132.0;
const double kMetresPerDegreeLon = 111320.0 * std::cos(angles::radiansFromDegrees(kOriginLat));
constexpr double kStartupPatience = 30.0;
constexpr double kPlanPatience = 60.0;

// The launcher on a bench mission, run in the test's folder (where the run's files and the
// programs' outputs go), and the observer on its bus.
class BenchLaunch : public testsupport::ProcessFixture {
 protected:
  void launchBench(const std::string& mission_path) {
    ASSERT_TRUE(
        launcher.Start("/bin/sh",
                       {"-c", "cd '" + folder + "' && exec '" + testsupport::BinPath("pAntler") +
                                  "' '" + mission_path + "'"},
                       inFolder("antler.log")));
    // The bench mission's bus port is the suite's.
    ASSERT_TRUE(testsupport::WaitForTcpPort(bustest::kBusPort, kStartupPatience))
        << launcher.Output();
    ASSERT_TRUE(observer.Start(bustest::kBusPort, "tClosedLoop"));
  }

  std::string programOutput(const std::string& name) const {
    return testsupport::ReadFile(inFolder(name + ".log"));
  }

  testsupport::ChildProcess& launcher = child(15.0);  // it stops its programs
};

class WholeBench : public BenchLaunch {
 protected:
  void SetUpProcesses() override {
    // The bench mission as it stands, placed as in the checkout (missions/, beside its PID
    // parameter file) and run as the README says, from the folder above.
    const std::string source = std::string(SUITE_SOURCE_DIR) + "/missions/";
    std::string bench = testsupport::ReadFile(source + "bench.moos");
    // Motion control turns itself off (fault 1, which ends the task) when a set-point or a
    // navigation value is 2 s old; a loaded test machine can hold the helm back that long as
    // the plan starts. The test follows the plan's flow, so it allows 10 s.
    bench = std::regex_replace(bench, std::regex(R"(  delta_freqency = 20\n)"),
                               "  delta_freqency = 20\n  tardy_helm_thresh = 10\n"
                               "  tardy_nav_thresh = 10\n");
    ASSERT_NE(bench.find("tardy_nav_thresh = 10"), std::string::npos) << "no motion-control block";
    fs::create_directory(inFolder("missions"));
    writeFile("missions/bench.moos", bench);
    fs::copy_file(source + "drive_pid.json", inFolder("missions/drive_pid.json"));
    ASSERT_NO_FATAL_FAILURE(launchBench("missions/bench.moos"));
    ASSERT_TRUE(observer.Subscribe({"uMission_task_fb", "RUN", "uAWD_errorMsg1_fb",
                                    "uAWD_errorMsg2_fb", "uAWD_errorMsg3_fb"}));
    ASSERT_TRUE(testsupport::WaitForTcpPort(8000, kStartupPatience)) << launcher.Output();
    ASSERT_TRUE(console.connect(8000));
  }

  // Stores a two-point plan on the surface link and starts it: `metres` north of the origin,
  // then as far east.
  void startPlan(const std::string& name, double metres) {
    const double north = metres / kMetresPerDegreeLat;
    const double east = metres / kMetresPerDegreeLon;
    const Json::Value plan = topsidetest::samplePlan(
        name, {{kOriginLon, kOriginLat + north}, {kOriginLon + east, kOriginLat + north}},
        kOriginLon, kOriginLat);
    IMC::PlanDB store;
    store.op = IMC::PlanDB::DBOP_SET;
    store.info = jsontext::writeJsonText(plan);
    store.setTimeStamp();
    ASSERT_TRUE(console.send(store));
    IMC::PlanControl start;
    start.op = IMC::PlanControl::PC_START;
    start.plan_id = name;
    start.setTimeStamp();
    ASSERT_TRUE(console.send(start));
  }

  // The command frames the board emulator has printed from byte `from` of its output on (it
  // prints the newest frame of every read).
  struct BoardFrame {
    int thrust, top, bottom, left, right;
    bool atRest() const {
      return thrust == 0 && top == 0 && bottom == 0 && left == 0 && right == 0;
    }
  };
  std::vector<BoardFrame> boardFrames(size_t from) const {
    const std::string output = programOutput("pBenchBoard");
    const std::string text = from < output.size() ? output.substr(from) : "";
    static const std::regex frame(
        R"(thrust: (\d+)\nyaw: \d+, \d+\ndepth: \d+, \d+\nhelm_top_angle: (\d+)\n)"
        R"(helm_bottom_angle: (\d+)\nhelm_left_angle: (\d+)\nhelm_right_angle: (\d+)\n)");
    std::vector<BoardFrame> frames;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), frame);
         it != std::sregex_iterator(); ++it)
      frames.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]),
                        std::stoi((*it)[4]), std::stoi((*it)[5])});
    return frames;
  }

  // The pid under which the launcher started `alias`, while it is still the launcher's child;
  // -1 otherwise.
  pid_t childOfLauncher(const std::string& alias) const {
    const pid_t pid =
        testsupport::LaunchedPid(testsupport::ReadFile(inFolder("antler.log")), alias);
    testsupport::ProcessStat stat;
    if (pid <= 0 || !testsupport::ReadProcessStat(pid, &stat)) return -1;
    return stat.parent == launcher.Pid() && stat.state != 'Z' ? pid : -1;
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
    for (const auto& entry : fs::recursive_directory_iterator(inFolder("logs"))) {
      if (entry.path().filename() != file) continue;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
  }

  topsidetest::ImcConsole console;
};

// The bench mission of the checkout, run from a folder that is not below the checkout: every
// program of its ANTLER block starts and stays up, motion control with the PID parameter file
// that lies beside the mission.
TEST_F(BenchLaunch, TheBenchMissionStartsWholeFromAnyFolder) {
  const std::string checkout_mission = std::string(SUITE_SOURCE_DIR) + "/missions/bench.moos";
  CProcessConfigReader reader;
  STRING_LIST block;
  ASSERT_TRUE(reader.SetFile(checkout_mission) && reader.GetConfiguration("ANTLER", block))
      << checkout_mission;
  std::vector<std::string> names;  // the process names the launcher starts, MOOSDB aside
  for (const antler::LaunchEntry& entry : antler::ReadAntlerBlock(block).entries)
    if (!entry.IsServer()) names.push_back(entry.alias);
  ASSERT_GT(names.size(), 5u) << "no Run lines read from " << checkout_mission;

  ASSERT_NO_FATAL_FAILURE(launchBench(checkout_mission));
  ASSERT_TRUE(observer.Subscribe({"DB_CLIENTS", "uMotion_fault_fb"}));
  // Motion control steps (its fault code is posted from every step, after its start-up), and
  // every program is on the bus.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        observer.Poll();
        return !observer.ReceivedOf("uMotion_fault_fb").empty() && observer.Listed(names);
      },
      kStartupPatience))
      << testsupport::ReadFile(inFolder("antler.log")) << programOutput("pDriveLoop");
  EXPECT_EQ(observer.ReceivedOf("uMotion_fault_fb").front().GetSource(), "pDriveLoop");

  const std::string launched = testsupport::ReadFile(inFolder("antler.log"));
  EXPECT_EQ(testsupport::LaunchedPrograms(launched).size(), names.size() + 1) << launched;
  for (const char* end : {" exited with status ", " ended by signal ", "cannot start"})
    EXPECT_EQ(launched.find(end), std::string::npos) << launched;
  // The run's own files are in the folder it runs in.
  EXPECT_TRUE(
      testsupport::WaitUntil([&] { return fs::exists(inFolder("logs/bench")); }, kStartupPatience));
}

TEST_F(WholeBench, APlanFromAConsoleRunsToItsEnd) {
  ASSERT_NO_FATAL_FAILURE(startPlan("e2e", 12.0));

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

  // No program looked overloaded, not even in its first status records after the start.
  const std::vector<CMOOSMsg> warnings = observer.ReceivedOf("uAWD_errorMsg1_fb");
  EXPECT_FALSE(warnings.empty());
  const auto overloaded = std::find_if(warnings.begin(), warnings.end(), [](const CMOOSMsg& m) {
    Json::Value record;
    return !jsontext::parseJsonObject(m.GetString(), record) ||
           record["FaultMsgs"].isMember("uSoftWare_appOverload_fault");
  });
  EXPECT_EQ(overloaded, warnings.end()) << overloaded->GetString();

  // The vehicle data and the mission history of the run are in the log tree.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        const std::vector<std::string> history = logLines("missionHistory.log");
        return std::any_of(history.begin(), history.end(), [](const std::string& line) {
          return line.find(",3,e2e,") != std::string::npos;
        });
      },
      bustest::kPatience))
      << testsupport::ReadFile(inFolder("pLogVault.log"));
  EXPECT_GT(logLines("auvData.log").size(), 10u);
}

// Motion control dies mid-plan: the board link must not go on driving the board with the last
// actuator command; once it is older than the board link's CommandTimeout (2 s) the board gets
// the rest frame, and keeps getting it.
TEST_F(WholeBench, MotionControlKilledMidPlanBringsTheBoardToRest) {
  const char* const kStaleLine = "No actuator command for more than 2 s";
  ASSERT_NO_FATAL_FAILURE(startPlan("far", 500.0));  // far enough to be under way for minutes
  const auto moving = [](const BoardFrame& f) { return f.thrust != 0; };
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        const std::vector<BoardFrame> frames = boardFrames(0);
        return std::any_of(frames.begin(), frames.end(), moving);
      },
      kPlanPatience))
      << "the plan never put thrust on the board; task management:\n"
      << programOutput("pSortieWatch");

  const pid_t motion = childOfLauncher("pDriveLoop");
  ASSERT_GT(motion, 0) << testsupport::ReadFile(inFolder("antler.log"));
  const size_t board_from = programOutput("pBenchBoard").size();
  const size_t link_from = programOutput("pHullLink").size();
  ASSERT_EQ(kill(motion, SIGKILL), 0);

  // The board comes to rest, and stays at rest: nothing commands it any more.
  const auto firstRest = [&](const std::vector<BoardFrame>& frames) {
    return std::find_if(frames.begin(), frames.end(),
                        [](const BoardFrame& f) { return f.atRest(); });
  };
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        const std::vector<BoardFrame> frames = boardFrames(board_from);
        return std::distance(firstRest(frames), frames.end()) >= 8;
      },
      kPlanPatience))
      << "the board was never brought to rest; board link:\n"
      << programOutput("pHullLink");
  const std::vector<BoardFrame> frames = boardFrames(board_from);
  EXPECT_TRUE(std::all_of(firstRest(frames), frames.end(), [](const BoardFrame& f) {
    return f.atRest();
  })) << "a frame with thrust or angles after the rest frame";

  // One line for the one stale command.
  const std::string link = programOutput("pHullLink").substr(link_from);
  EXPECT_EQ(bustest::LinesStartingWith(link, kStaleLine).size(), 1u) << link;
}

}  // namespace
