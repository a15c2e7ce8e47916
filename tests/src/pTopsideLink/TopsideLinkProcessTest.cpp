// pTopsideLink as a process with the real MOOSDB, a test console on its IMC port and uWatch
// on the bus, in a network namespace of its own so that the fixed ports meet no other test's.
#include <gtest/gtest.h>

#include <poll.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "Angles.h"
#include "ImcConsole.h"
#include "JsonText.h"
#include "PlanSamples.h"
#include "ProcessFixture.h"

namespace {

using bustest::kPatience;

// Fixed ports: the console server, the log download listener and the telemetry destination. The
// Announce check expects :8000 next to the VehicleIP 10.20.30.40.
constexpr uint16_t kConsolePort = 8000;
constexpr uint16_t kDownloadPort = 8002;
constexpr uint16_t kTelemetryPort = 6001;

class TopsideLinkProcess : public testsupport::ProcessFixture {
 protected:
  // Starts the MOOSDB first, then writes a mission whose globals point the plan store and log
  // folder into this test's folder. The five log names are the ones the log-book test creates.
  void SetUpProcesses() override {
    ASSERT_TRUE(server.Start(bustest::kBusPort, inFolder("MOOSDB.log")));
    const std::string globals =
        "VehicleName = alpha\nPlanConfigPath = " + storePath() +
        "\nConsoleAllow = 127.0.0.1\nVehicleIP = 10.20.30.40\nLogDir = " + folder +
        "/logs\nAuvDataLog = auv.csv\nMissionHistoryLog = mission.csv\n"
        "ClientCommandLog = command.csv\nFaultLog = fault.csv\nDriveLoopLog = desired.csv\n\n";
    writeMission(globals + bustest::Block("pTopsideLink", {"CommsTick = 20"}));
  }

  // The plan store file, read back after a plan is set to check what was saved.
  std::string storePath() const { return folder + "/plans.json"; }

  void startTopsideLink() {
    ASSERT_TRUE(startProgram(topsideLink, "pTopsideLink", {mission}));
    // The console port opens only some time after the process starts, so connection is retried
    // until kPatience runs out. On failure the process output is printed.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return console.connect(kConsolePort); }, kPatience))
        << topsideLink.Output();
  }

  // A PlanDB request with the given op and info, stamped with the current time.
  IMC::PlanDB request(uint8_t op, const std::string& info = "") {
    IMC::PlanDB plan;
    plan.op = op;
    plan.info = info;
    plan.setTimeStamp();
    return plan;
  }

  testsupport::ChildProcess& watch = child();
  testsupport::ChildProcess& topsideLink = child();
  topsidetest::ImcConsole console;
};

TEST_F(TopsideLinkProcess, AConsoleStoresListsAndStartsAPlan) {
  // The keys uWatch reports, in the order the postings are expected to arrive.
  const std::vector<std::string> watched = {"uClient_plandbSet_log", "uClient_plandbGet_log",
                                            "uMission_origin_cmd", "uMission_action_cmd",
                                            "uClient_planControl_log"};
  std::vector<std::string> watchArgs{mission};
  watchArgs.insert(watchArgs.end(), watched.begin(), watched.end());
  // uWatch exits after five postings, or after 120 s.
  watchArgs.push_back("--count=5");
  watchArgs.push_back("--timeout=120");
  ASSERT_TRUE(startProgram(watch, "uWatch", watchArgs));
  // Waits for uWatch to announce that it is watching, so no posting made by pTopsideLink is
  // missed.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return watch.Output().find(": watching ") != std::string::npos; }, kPatience))
      << watch.Output();

  startTopsideLink();
  const std::string plan =
      jsontext::writeJsonText(topsidetest::samplePlan("p1", {{121.501, 31.251}}, 121.5, 31.25, 0));
  // SET stores the plan, and GET_STATE asks for the list of stored plans.
  ASSERT_TRUE(console.send(request(IMC::PlanDB::DBOP_SET, plan)));
  ASSERT_TRUE(console.send(request(IMC::PlanDB::DBOP_GET_STATE)));
  const std::unique_ptr<IMC::PlanDB> reply = console.receiveOf<IMC::PlanDB>(kPatience);
  ASSERT_NE(reply, nullptr) << topsideLink.Output();
  Json::Value list;
  // The list is a JSON object keyed by plan name; p1 has its task id and a size of one point.
  ASSERT_TRUE(jsontext::parseJsonObject(reply->info, list)) << reply->info;
  EXPECT_EQ(list["p1"]["taskId"].asString(), "p1-id");
  EXPECT_EQ(list["p1"]["size"].asUInt(), 1u);
  EXPECT_EQ(reply->getSource(), 20);

  IMC::PlanControl start;
  start.op = IMC::PlanControl::PC_START;
  start.plan_id = "p1";
  ASSERT_TRUE(console.send(start));
  // uWatch exits once it has seen its five postings. The wait is doubled to cover the delay before
  // the start action.
  ASSERT_TRUE(watch.Wait(kPatience * 2)) << watch.Output();

  const std::vector<bustest::WatchedPosting> postings = bustest::WatchedPostings(watch.Output());
  ASSERT_EQ(postings.size(), 5u) << watch.Output();
  for (size_t i = 0; i < watched.size(); ++i) {
    EXPECT_EQ(postings[i].key, watched[i]);
    EXPECT_EQ(postings[i].source, "pTopsideLink");
  }
  // The set log starts with "PlanDB Set:" and ends with the plan name.
  EXPECT_EQ(postings[0].value.rfind("PlanDB Set:", 0), 0u);
  EXPECT_EQ(postings[0].value.substr(postings[0].value.size() - 3), ",p1");
  Json::Value origin, action;
  // The origin posting carries the sample plan's origin (lat 31.25, lon 121.5) and the task name.
  ASSERT_TRUE(jsontext::parseJsonObject(postings[2].value, origin));
  EXPECT_EQ(origin["lat"].asDouble(), 31.25);
  EXPECT_EQ(origin["lon"].asDouble(), 121.5);
  EXPECT_EQ(origin["task"].asString(), "p1");
  ASSERT_TRUE(jsontext::parseJsonObject(postings[3].value, action));
  EXPECT_EQ(action["action"].asString(), "start");
  EXPECT_EQ(action["taskName"].asString(), "p1");
  // At least 2 s pass between the origin command and the start action.
  EXPECT_GE(postings[3].time - postings[2].time, 2.0);
  EXPECT_EQ(postings[4].value.substr(postings[4].value.size() - 9), ",p1,start");

  Json::Value store;
  ASSERT_TRUE(jsontext::readJsonObjectFile(storePath(), store));
  // After a start, the stored plan has a boardStamp number and its point has a north value other
  // than -1.
  EXPECT_TRUE(store["p1"]["boardStamp"].isDouble());
  EXPECT_NE(store["p1"]["points"][0]["north"].asDouble(), -1);
  const std::string output = topsideLink.Output();
  EXPECT_NE(output.find("server receive PlanControl: "), std::string::npos) << output;
}

TEST_F(TopsideLinkProcess, AConsoleListsAndFetchesLogFilesAndTelemetryArrives) {
  // The run folder is vehicle/date/time under LogDir.
  const std::string run = "alpha/2023-11-16/103058";
  std::filesystem::create_directories(folder + "/logs/" + run);
  std::map<std::string, std::string> contents;
  // auv.csv and fault.csv are large enough to need many reads. The other three only need to exist.
  for (const auto& [name, size] :
       std::vector<std::pair<std::string, size_t>>{{"auv.csv", 300001},
                                                   {"mission.csv", 2000},
                                                   {"command.csv", 10},
                                                   {"fault.csv", 131072},
                                                   {"desired.csv", 50}}) {
    std::string content(size, '\0');
    // Each byte depends on its position and the name length, so files differ from each other and a
    // swapped or shifted file fails the byte comparison.
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7 + name.size()) % 253);
    std::ofstream(folder + "/logs/" + run + "/" + name, std::ios::binary) << content;
    contents[name] = content;
  }
  // Bound before the process starts, so the first sets it sends are not lost.
  Network::UDPSocket telemetry;
  ASSERT_TRUE(telemetry.bind(kTelemetryPort, Network::Address::Loopback));
  ASSERT_TRUE(observer.Start(bustest::kBusPort, "tester"));
  startTopsideLink();

  IMC::LogBookControl list;
  list.command = IMC::LogBookControl::LBC_GET;
  IMC::LogBookEntry entry;
  entry.context = "LIST";
  list.msg.push_back(entry);
  ASSERT_TRUE(console.send(list));
  const std::unique_ptr<IMC::LogBookControl> listed =
      console.receiveOf<IMC::LogBookControl>(kPatience);
  ASSERT_NE(listed, nullptr) << topsideLink.Output();
  Json::Value files;
  // The reply text maps each run to its log kinds.
  ASSERT_TRUE(jsontext::parseJsonObject(listed->msg[0]->text, files)) << listed->msg[0]->text;
  EXPECT_EQ(files.getMemberNames(), std::vector<std::string>{run});
  EXPECT_EQ(files[run].size(), 4u) << "the set-point log is not served";
  EXPECT_EQ(files[run]["auv"]["size"].asDouble(), 300001.0);

  // The RETR request reuses the LIST command with a new entry asking for the fault and auv files.
  IMC::LogBookControl retrieve = list;
  retrieve.msg.clear();
  entry.context = "RETR";
  entry.text =
      R"({")" + run + R"(": {"fault": {"file": "fault.csv"}, "auv": {"file": "auv.csv"}}})";
  retrieve.msg.push_back(entry);
  ASSERT_TRUE(console.send(retrieve));
  Network::TCPSocket downloader;
  ASSERT_TRUE(downloader.connect(Network::Address::Loopback, kDownloadPort));
  // 300001 + 131072 = 431073 bytes, sent over one connection.
  const size_t expected = contents["auv.csv"].size() + contents["fault.csv"].size();
  std::string stream;
  std::vector<char> buffer(1 << 16);
  while (stream.size() < expected) {
    pollfd ready{downloader.getNativeHandle(), POLLIN, 0};
    // Each read waits at most kPatience, converted to milliseconds for poll.
    ASSERT_GT(::poll(&ready, 1, static_cast<int>(kPatience * 1000)), 0) << stream.size();
    const long got = downloader.read(buffer.data(), buffer.size());
    ASSERT_GT(got, 0);
    stream.append(buffer.data(), static_cast<size_t>(got));
  }
  EXPECT_EQ(stream.size(), expected);
  EXPECT_TRUE(stream == contents["auv.csv"] + contents["fault.csv"])
      << "the vehicle-data log, then the fault log, byte for byte";

  // Telemetry: the set before any device record, then the values of one.
  std::unique_ptr<IMC::Announce> announce;
  while (!announce) {
    std::unique_ptr<IMC::Message> message = topsidetest::receiveDatagram(telemetry, kPatience);
    ASSERT_NE(message, nullptr) << topsideLink.Output();
    EXPECT_EQ(message->getSource(), 20);
    EXPECT_EQ(message->getSourceEntity(), 62);
    EXPECT_EQ(message->getDestinationEntity(), 255);
    if (message->getId() == IMC::PlanControlState::c_id) {
      EXPECT_EQ(static_cast<IMC::PlanControlState&>(*message).state, 1);
    }
    if (message->getId() == IMC::Announce::c_id)
      announce.reset(static_cast<IMC::Announce*>(message.release()));
  }
  EXPECT_EQ(announce->sys_name, "alpha");
  EXPECT_NE(announce->services.find(";imc+tcp://10.20.30.40:8000/"), std::string::npos)
      << announce->services;
  ASSERT_TRUE(observer.PostText("uDevice_monitor_fb", R"({"currentLat": 45, "yaw": 90})"));
  bool seen = false;
  // Sets built before the mail arrived still carry the old values, so other messages and stale
  // estimates are skipped until one shows lat pi/4 and psi pi/2.
  while (!seen) {
    std::unique_ptr<IMC::Message> message = topsidetest::receiveDatagram(telemetry, kPatience);
    ASSERT_NE(message, nullptr) << topsideLink.Output();
    if (message->getId() != IMC::EstimatedState::c_id) continue;
    const auto& state = static_cast<const IMC::EstimatedState&>(*message);
    seen = std::fabs(state.lat - angles::kPi / 4) < 1e-9 &&
           std::fabs(state.psi - angles::kPi / 2) < 1e-6;
  }
  // The download is logged with the fault file's size of 131072.
  EXPECT_NE(topsideLink.Output().find("sendSize: 131072\n"), std::string::npos);
}

}  // namespace
