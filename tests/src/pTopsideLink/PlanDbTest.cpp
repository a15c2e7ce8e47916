// PlanDB SET and GET_STATE: the plan store file and the plan list.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <csignal>
#include <fstream>

#include "Angles.h"
#include "TopsideLinkFixture.h"

namespace {

using topsidetest::ImcConsole;

// Fixture for the plan-store tests. SetUp starts the app with start(). The helpers below capture
// what dispatch prints, so the receipt lines stay out of the test output and the store file,
// postings or replies can be checked instead.
class PlanDb : public TopsideLinkFixture {
 protected:
  void SetUp() override { start(); }

  // Dispatches a PlanDB SET carrying info and throws away its standard output. Tests then look
  // only at the store file, the postings and, through setCapturingErrors, standard error.
  void set(const std::string& info) {
    testing::internal::CaptureStdout();
    dispatch(planSet(info));
    testing::internal::GetCapturedStdout();
  }
  // SET with standard error captured; returns what it printed there.
  std::string setCapturingErrors(const std::string& info) {
    // Standard error is captured around the whole of set, and set captures standard output
    // separately inside it. So the returned text is the error output of this one SET only.
    testing::internal::CaptureStderr();
    set(info);
    return testing::internal::GetCapturedStderr();
  }

  // Truncates the store and writes content byte for byte. Tests use it to plant a corrupt or
  // hand-written store before the app reads it. The temporary stream closes at the end of the
  // statement, so the file is complete before the next step.
  void writeStore(const std::string& content) {
    std::ofstream(storePath(), std::ios::binary | std::ios::trunc) << content;
  }

  // The reply to a GET_STATE, as a console receives it.
  std::unique_ptr<IMC::PlanDB> getState() {
    // The console connects before the GET_STATE is dispatched, so it is there when the reply goes
    // out. Callers assert that the result is not null before using it.
    ImcConsole& console = connectConsole();
    testing::internal::CaptureStdout();
    dispatch(planGetState());
    testing::internal::GetCapturedStdout();
    return console.receiveOf<IMC::PlanDB>(kPatience);
  }

  // Sorted so that comparisons don't depend on directory iteration order. Tests use it to show
  // that no temporary or aside file was left beside plans.json.
  std::vector<std::string> filesInScratch() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratchDir()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// p1 is set twice, then p2 is added. The second p1 replaces the first whole, taking its taskId and
// its single point, and p2 sits beside it. Every SET posts a record, the replacing one included,
// hence three.
TEST_F(PlanDb, APlanOfTheSameNameIsReplaced) {
  set(text(samplePlan("p1", {{121.501, 31.201}, {121.502, 31.202}})));
  Json::Value second = samplePlan("p1", {{121.503, 31.203}});
  second["taskId"] = "second";
  set(text(second));
  set(text(samplePlan("p2")));
  const Json::Value store = storedPlans();
  EXPECT_EQ(store.getMemberNames(), (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(store["p1"]["taskId"].asString(), "second");
  EXPECT_EQ(store["p1"]["points"].size(), 1u);
  // The stream writer's text with a line break at the end.
  EXPECT_EQ(storeText(), text(store) + "\n");
  EXPECT_EQ(textsOf("uClient_plandbSet_log").size(), 3u);
}

// The origin (121.5, 31.2) with altitude 12.0 is where north and east are measured from. extraKey
// checks that members the app does not know are kept in the stored record.
TEST_F(PlanDb, PointsGetNorthAndEastFromTheOriginAndTheRecordIsStamped) {
  const double originLon = 121.5, originLat = 31.2;
  // One point in each quarter around the origin, a few hundred metres out.
  const std::vector<std::pair<double, double>> points = {
      {121.503, 31.204}, {121.4971, 31.2033}, {121.5042, 31.1962}, {121.4955, 31.1978}};
  Json::Value plan = samplePlan("p1", points, originLon, originLat, 12.0);
  plan["extraKey"] = "kept";
  set(text(plan));

  const Json::Value stored = storedPlans()["p1"];
  EXPECT_TRUE(stored["boardStamp"].isDouble());
  // The stamp is the fake clock at start, kStartTime, stored as a real number.
  EXPECT_EQ(stored["boardStamp"].asDouble(), kStartTime);
  // Written as a real even when the time is whole.
  EXPECT_NE(storeText().find("\"boardStamp\" : 1700000000.0,"), std::string::npos);
  EXPECT_EQ(stored["extraKey"].asString(), "kept");
  ASSERT_EQ(stored["points"].size(), points.size());
  // The expected offsets come from the WGS84 geodesic inverse problem. North is
  // distance·cos(azimuth) and east is distance·sin(azimuth), compared to within 0.1 m.
  const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
  // The inputs pass through single precision.
  const double lat0 = static_cast<float>(originLat), lon0 = static_cast<float>(originLon);
  for (Json::ArrayIndex i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    const Json::Value& point = stored["points"][i];
    double distance = 0, azimuth = 0, backAzimuth = 0;
    earth.Inverse(lat0, lon0, static_cast<float>(points[i].second),
                  static_cast<float>(points[i].first), distance, azimuth, backAzimuth);
    const double north = distance * std::cos(angles::radiansFromDegrees(azimuth));
    const double east = distance * std::sin(angles::radiansFromDegrees(azimuth));
    ASSERT_TRUE(point["north"].isDouble());
    ASSERT_TRUE(point["east"].isDouble());
    EXPECT_NEAR(point["north"].asDouble(), north, 0.1);
    EXPECT_NEAR(point["east"].asDouble(), east, 0.1);
    // The sign checks pin down the quarter. For example, (121.4971, 31.2033) lies west and north
    // of the origin, so east must be negative and north positive.
    EXPECT_EQ(std::signbit(point["north"].asDouble()), std::signbit(north));
    EXPECT_EQ(std::signbit(point["east"].asDouble()), std::signbit(east));
    // Each point is expected to have depth 2.0 and type "point".
    EXPECT_EQ(point["depth"].asDouble(), 2.0);
    EXPECT_EQ(point["type"].asString(), "point");
  }
}

// A baseline store holding p0 is made first. Its postings are then cleared, so any record posted
// by a rejected SET would show up.
TEST_F(PlanDb, ARecordOfTheWrongShapeLeavesTheStoreAsItWas) {
  set(text(samplePlan("p0")));
  const std::string before = storeText();
  harness->ClearPostings();

  // Builds a valid two-point p1 and applies one change. Each case therefore differs from an
  // accepted record in exactly one place.
  auto with = [](const std::function<void(Json::Value&)>& change) {
    Json::Value plan = samplePlan("p1", {{121.501, 31.201}, {121.502, 31.202}});
    change(plan);
    return text(plan);
  };
  // Covers text that is not JSON, a top level that is not an object, members of the wrong kind,
  // missing coordinates, latitude and longitude out of range, and numbers beyond float range (1e39
  // and -1e300 are past about 3.4e38).
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not JSON", "{\"taskName\": "},
      {"an array", "[1, 2]"},
      {"a text", "\"p1\""},
      {"taskId an object", with([](Json::Value& p) { p["taskId"] = p["origin"]; })},
      {"taskName an array", with([](Json::Value& p) { p["taskName"] = p["points"]; })},
      {"sourceAddress an object", with([](Json::Value& p) { p["sourceAddress"] = p["origin"]; })},
      {"lon a text", with([](Json::Value& p) { p["points"][1]["lon"] = "121.5"; })},
      {"lat a boolean", with([](Json::Value& p) { p["points"][0]["lat"] = true; })},
      {"points an object", with([](Json::Value& p) { p["points"] = p["origin"]; })},
      {"a point that is not an object", with([](Json::Value& p) { p["points"][1] = 3; })},
      {"a point without lon", with([](Json::Value& p) { p["points"][1].removeMember("lon"); })},
      {"a point without lat", with([](Json::Value& p) { p["points"][0].removeMember("lat"); })},
      {"latitude beyond the pole", with([](Json::Value& p) { p["points"][1]["lat"] = 90.5; })},
      {"longitude beyond 180", with([](Json::Value& p) { p["points"][0]["lon"] = -180.5; })},
      {"a value beyond single precision",
       with([](Json::Value& p) { p["points"][0]["lon"] = 1e39; })},
      {"origin a text", with([](Json::Value& p) { p["origin"] = "here"; })},
      {"origin lon a text", with([](Json::Value& p) { p["origin"]["lon"] = "121.5"; })},
      {"origin altitude beyond single precision",
       with([](Json::Value& p) { p["origin"]["altitude"] = -1e300; })},
      {"origin latitude beyond the pole", with([](Json::Value& p) { p["origin"]["lat"] = 91; })},
  };
  for (const auto& [name, info] : cases) {
    SCOPED_TRACE(name);
    // Each rejection prints exactly one parse-failure line. It leaves the store unchanged byte for
    // byte and posts no record.
    EXPECT_EQ(setCapturingErrors(info), "Failed to parse JSON string.\n");
    EXPECT_EQ(storeText(), before);
    EXPECT_TRUE(harness->PostingsOf("uClient_plandbSet_log").empty());
  }
  // Even after all the rejections, nothing besides plans.json is left in the scratch directory.
  EXPECT_EQ(filesInScratch(), std::vector<std::string>{"plans.json"});
}

// A store cut off in the middle of an object, so it does not parse.
TEST_F(PlanDb, AStoreThatDoesNotParseIsMovedAside) {
  const std::string corrupt = "{ \"p0\": { \"taskName\": \"p0\"";
  writeStore(corrupt);
  const std::string errors = setCapturingErrors(text(samplePlan("p1")));
  // The message names the store path. Since errors holds exactly one line break, it is the only
  // line printed.
  EXPECT_EQ(linesStartingWith(errors, "Plan store " + storePath() + " does not parse"), 1u)
      << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_EQ(storedPlans().getMemberNames(), std::vector<std::string>{"p1"});
  // The aside name is the store name, then ".corrupt-", then the clock with six decimals. At the
  // fake time 1700000000 this gives this exact name.
  const std::string aside = "plans.json.corrupt-1700000000.000000";
  EXPECT_EQ(filesInScratch(), (std::vector<std::string>{"plans.json", aside}));
  // The aside file keeps the corrupt bytes unchanged, while the new store holds only p1. The SET's
  // record is posted as usual.
  EXPECT_EQ(testsupport::ReadFile(scratchDir() + "/" + aside), corrupt);
  EXPECT_EQ(textsOf("uClient_plandbSet_log").size(), 1u);
}

TEST_F(PlanDb, AStoreThatCannotBeWrittenPrintsOneLineAndStillLogs) {
  // The harness and app are released so that each pass builds a fresh app. The first pass gives no
  // PlanConfigPath line; the second gives a path inside a directory that does not exist.
  harness.reset();
  app.reset();
  for (const std::string& path : {std::string(), scratchDir() + "/missing/plans.json"}) {
    SCOPED_TRACE(path);
    makeApp("pTopsideLink", path.empty() ? "" : "PlanConfigPath = " + path + "\n", endpoints());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(harness->StartUp());
    testing::internal::GetCapturedStdout();
    const std::string errors = setCapturingErrors(text(samplePlan("p1")));
    EXPECT_EQ(linesStartingWith(errors, "Plan not stored: "), 1u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    // The plan is not stored, yet its SET record is still posted exactly once.
    EXPECT_EQ(textsOf("uClient_plandbSet_log"),
              std::vector<std::string>{"PlanDB Set:1700000000.000000,p1"});
  }
}

TEST_F(PlanDb, ACrashWhileTheStoreIsWrittenLeavesTheOldStoreWhole) {
  set(text(samplePlan("p0", std::vector<std::pair<double, double>>(20, {121.501, 31.201}))));
  const std::string before = storeText();
  // All stdio buffers are flushed before fork, so text buffered in the parent is not written a
  // second time by the child.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The file-size limit kills the process in the middle of writing the new store.
    const rlimit limit{before.size() / 2, before.size() / 2};
    setrlimit(RLIMIT_FSIZE, &limit);
    dispatch(planSet(text(samplePlan("p1"))));
    // _exit skips the test framework's teardown in the child. Reaching it means the write
    // finished, which the parent sees as a normal exit and reports as a failure.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the write was not cut off";
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  // The old store survives whole, so the new text is not written over plans.json in place.
  EXPECT_EQ(storeText(), before);
}

// With no store file, the reply is a success whose info is the JSON text "null", with no arg,
// request id 0 and an empty plan id.
TEST_F(PlanDb, GetStateWithoutAStoreRepliesNull) {
  const std::unique_ptr<IMC::PlanDB> reply = getState();
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->type, IMC::PlanDB::DBT_SUCCESS);
  EXPECT_EQ(reply->op, IMC::PlanDB::DBOP_GET_STATE);
  EXPECT_EQ(reply->request_id, 0);
  EXPECT_EQ(reply->plan_id, "");
  EXPECT_EQ(reply->arg.get(), nullptr);
  EXPECT_EQ(reply->info, "null");
  EXPECT_EQ(reply->getSource(), 20);
  EXPECT_EQ(reply->getSourceEntity(), 62);
  EXPECT_EQ(reply->getDestination(), 0);
  EXPECT_EQ(reply->getDestinationEntity(), 255);
  // Connecting the console took steps, whose telemetry moved the fake clock on.
  EXPECT_EQ(reply->getTimeStamp(), clock.Now());
  char record[64];
  // The record holds the clock at reply time with six decimals, the same time as the reply's
  // stamp.
  std::snprintf(record, sizeof record, "PlanDB Get:%.6f", clock.Now());
  EXPECT_EQ(textsOf("uClient_plandbGet_log"), std::vector<std::string>{record});
}

TEST_F(PlanDb, GetStateListsEachPlanWithItsTextsAndPointCount) {
  // The hand-written store includes a comment line, which the reader must accept. Only a and b are
  // listed. c is not an object, d has an object taskId and e has object points, so those three are
  // left out.
  writeStore(R"({
    // written by hand: numbers where texts belong, records of the wrong kind
    "a": {"taskName": "a", "taskId": 17, "sourceName": "s", "sourceAddress": "10.0.0.2",
          "points": [{}, {}, {}], "other": 1},
    "b": {"taskName": "b", "taskId": "x", "sourceName": true},
    "c": 5,
    "d": {"taskName": "d", "taskId": {"nested": 1}},
    "e": {"taskName": "e", "points": {"a": 1}}
  })");
  const std::unique_ptr<IMC::PlanDB> reply = getState();
  ASSERT_NE(reply, nullptr);
  Json::Value expected;
  expected["a"]["taskName"] = "a";
  // Scalars that are not text become text: 17 becomes "17" and true becomes "true". A missing
  // member becomes "" and missing points give size 0. The member "other" is not carried over.
  expected["a"]["taskId"] = "17";
  expected["a"]["sourceName"] = "s";
  expected["a"]["sourceAddress"] = "10.0.0.2";
  expected["a"]["size"] = 3u;
  expected["b"]["taskName"] = "b";
  expected["b"]["taskId"] = "x";
  expected["b"]["sourceName"] = "true";
  expected["b"]["sourceAddress"] = "";
  expected["b"]["size"] = 0u;
  EXPECT_EQ(reply->info, text(expected));
}

TEST_F(PlanDb, AListTooLargeForOnePacketGivesAFailureReply) {
  // Seventy plans, each with a 1000-character sourceName, make a list of more than 70,000 bytes.
  Json::Value store;
  for (int i = 0; i < 70; ++i) {
    const std::string name = "plan" + std::to_string(i);
    store[name]["taskName"] = name;
    store[name]["sourceName"] = std::string(1000, 'x');
  }
  writeStore(text(store));
  testing::internal::CaptureStderr();
  const std::unique_ptr<IMC::PlanDB> reply = getState();
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->type, IMC::PlanDB::DBT_FAILURE);
  EXPECT_EQ(reply->op, IMC::PlanDB::DBOP_GET_STATE);
  EXPECT_EQ(reply->info, "plan list too large");
  // One stderr line is printed and the reply is a failure with fixed text. The GET record is still
  // posted.
  EXPECT_EQ(linesStartingWith(errors, "PlanDB reply too large ("), 1u) << errors;
  EXPECT_EQ(textsOf("uClient_plandbGet_log").size(), 1u);
}

}  // namespace
