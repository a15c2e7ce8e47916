// pDeckConsole against the real surface link, both as processes on the real bus, in a network
// namespace of their own (the IMC ports 8000 and 6001 and the bus port are fixed): plans stored,
// listed and started, and the log book listed, with the replies and telemetry printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "JsonText.h"
#include "ProcessFixture.h"

namespace {

using bustest::kPatience;

// Run folder the fixture creates under logs/ with three files in it; the LIST reply is expected to
// key those files by this name.
const char* const kRun = "skua-870/2023-11-16/103058";

// The lines printed after the first line that begins with `header`, up to the next message or
// mail line.
std::string printedAfter(const std::string& output, const std::string& header) {
  std::istringstream lines(output);
  std::string line;
  std::string block;
  bool inside = false;
  // Gives the lines after the first line that starts with the header, not the header itself; the
  // block ends at the next message or mail line or at the end of the output, and is empty if the
  // header never appears. For example, "server receive PlanDB: \n{...}\nCommand : X\n" yields
  // "{...}\n".
  while (std::getline(lines, line)) {
    const bool messageLine =
        line.rfind("server receive ", 0) == 0 || line.rfind("Command : ", 0) == 0;
    if (inside && messageLine) break;
    if (inside) block += line + "\n";
    // Turning inside on only after the append step keeps the header line itself out of the block.
    if (!inside && line.rfind(header, 0) == 0) inside = true;
  }
  return block;
}

// Starts pTopsideLink and pDeckConsole as child processes sharing one mission file, and drives the
// console by posting Command words through the bus observer.
class DeckConsoleWithSurfaceLink : public testsupport::ProcessFixture {
 protected:
  // Makes the run folder and its three log files, then starts the bus with the variables the test
  // reads back. It writes a mission whose global keys give the plan store and log names, with a
  // block for each program. The console's loopback ProbeAddress makes its sourceAddress 127.0.0.1.
  void SetUpProcesses() override {
    const std::string runDir = inFolder("logs/") + kRun;
    std::filesystem::create_directories(runDir);
    for (const char* file : {"auvData.mdat", "clientCommand.txt", "missionHistory.txt"})
      std::ofstream(runDir + "/" + file) << "line\n";
    startBus({"uMission_origin_cmd", "uMission_action_cmd", "DB_CLIENTS"});
    writeMission("VehicleName = skua-870\nPlanConfigPath = " + storePath() +
                 "\nLogDir = " + folder +
                 "/logs\nAuvDataLog = auvData.mdat\n"
                 "MissionHistoryLog = missionHistory.txt\n"
                 "ClientCommandLog = clientCommand.txt\nFaultLog = fault.txt\n\n" +
                 bustest::Block("pTopsideLink") +
                 bustest::Block("pDeckConsole", {"ProbeAddress = 127.0.0.1"}));
  }

  // The file where the surface link stores plans; SetPlan1 counts as done once its task name is a
  // key here.
  std::string storePath() const { return folder + "/plans.json"; }

  // Posts the word until `done` holds (the console subscribes once it is connected).
  bool postUntil(const std::string& word, const std::function<bool()>& done) {
    // Each attempt posts the word again and then waits up to 1 s for done, until kPatience runs
    // out. A word posted before the console has subscribed is therefore sent again later.
    return testsupport::WaitUntil(
        [&] {
          observer.PostText("Command", word);
          return testsupport::WaitUntil(done, 1.0);
        },
        kPatience);
  }

  // Both handles come from child(), one for each member in the order they are declared.
  testsupport::ChildProcess& topsideLink = child();
  testsupport::ChildProcess& console = child();
};

TEST_F(DeckConsoleWithSurfaceLink, PlansAndTheLogBookMakeTheirRoundTrips) {
  ASSERT_TRUE(startProgram(topsideLink, "pTopsideLink", {mission}));
  // The console starts only once port 8000 accepts, so the connection it makes while starting
  // reaches the surface link.
  ASSERT_TRUE(testsupport::WaitForTcpPort(8000, kPatience)) << topsideLink.Output();
  ASSERT_TRUE(startProgram(console, "pDeckConsole", {mission}, "console"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return observer.Listed({"pDeckConsole"}); }, kPatience))
      << console.Output();

  // The request's round trip is proven by the surface link's store file, not by anything the
  // console prints.
  ASSERT_TRUE(postUntil("SetPlan1", [&] {
    Json::Value store;
    return jsontext::readJsonObjectFile(storePath(), store) && store.isMember("east_waypt_survey");
  })) << topsideLink.Output();

  ASSERT_TRUE(postUntil("GetPlanList", [&] {
    return bustest::LinesStartingWith(console.Output(), "server receive PlanDB: ").size() > 0;
  })) << console.Output();
  // The text printed after the PlanDB reply is one JSON object keyed by task name; size 4 matches
  // the four stations of SetPlan1.
  Json::Value list;
  ASSERT_TRUE(
      jsontext::parseJsonObject(printedAfter(console.Output(), "server receive PlanDB: "), list))
      << console.Output();
  const Json::Value& plan = list["east_waypt_survey"];
  EXPECT_EQ(plan["taskId"], Json::Value("1"));
  EXPECT_EQ(plan["sourceName"], Json::Value("CCU Neptus 0_163"));
  EXPECT_EQ(plan["sourceAddress"], Json::Value("127.0.0.1"));
  EXPECT_EQ(plan["size"].asUInt(), 4u);
  EXPECT_NE(console.Output().find(", 1, 5\n"), std::string::npos) << "a GET_STATE success";

  // StartPlan1 counts as done when the surface link posts uMission_action_cmd; the origin post
  // made with it is checked against the plan's origin to 1e-4.
  ASSERT_TRUE(postUntil("StartPlan1", [&] {
    return !observer.ReceivedOf("uMission_action_cmd").empty();
  })) << topsideLink.Output();
  Json::Value origin;
  ASSERT_FALSE(observer.ReceivedOf("uMission_origin_cmd").empty());
  ASSERT_TRUE(jsontext::parseJsonObject(
      observer.ReceivedOf("uMission_origin_cmd").front().GetString(), origin));
  EXPECT_EQ(origin["task"], Json::Value("east_waypt_survey"));
  EXPECT_NEAR(origin["lon"].asDouble(), -70.3304, 1e-4);
  EXPECT_NEAR(origin["lat"].asDouble(), 43.8253, 1e-4);
  Json::Value action;
  ASSERT_TRUE(jsontext::parseJsonObject(
      observer.ReceivedOf("uMission_action_cmd").front().GetString(), action));
  EXPECT_EQ(action["action"], Json::Value("start"));
  EXPECT_EQ(action["taskName"], Json::Value("east_waypt_survey"));

  ASSERT_TRUE(postUntil("GetLogBook", [&] {
    return bustest::LinesStartingWith(console.Output(), "server receive LogBookControl: ").size() >
           0;
  })) << console.Output();
  const std::string entry = printedAfter(console.Output(), "server receive LogBookControl: ");
  // The LogBookControl reply prints as "0, LIST, " followed by JSON keyed by run folder, then by
  // log, then "file".
  ASSERT_EQ(entry.rfind("0, LIST, ", 0), 0u) << entry;
  Json::Value logs;
  ASSERT_TRUE(jsontext::parseJsonObject(entry.substr(std::string("0, LIST, ").size()), logs))
      << entry;
  EXPECT_EQ(logs[kRun]["auv"]["file"], Json::Value("auvData.mdat"));
  EXPECT_EQ(logs[kRun]["command"]["file"], Json::Value("clientCommand.txt"));
  EXPECT_EQ(logs[kRun]["mission"]["file"], Json::Value("missionHistory.txt"));
  // No send error and no failed connect appear anywhere in the console's output over the whole
  // run.
  EXPECT_EQ(console.Output().find("ERROR"), std::string::npos) << console.Output();
  EXPECT_EQ(console.Output().find("connect:"), std::string::npos) << console.Output();
  // The surface link's telemetry reaches the console too: its device list prints a line per
  // parameter.
  ASSERT_TRUE(bustest::WaitForLine(console, "server receive MsgList: ", kPatience))
      << console.Output();
  // Waits for a parameter line of the device list, since telemetry comes on the surface link's own
  // schedule; the Battery line is then expected without waiting.
  ASSERT_TRUE(bustest::WaitForLine(console, "ThrowingLoad: Status, ", kPatience))
      << console.Output();
  EXPECT_FALSE(bustest::LinesStartingWith(console.Output(), "Battery: Voltage, ").empty());
  EXPECT_FALSE(
      bustest::LinesStartingWith(console.Output(), "server receive PlanControlState: ").empty());
}

}  // namespace
