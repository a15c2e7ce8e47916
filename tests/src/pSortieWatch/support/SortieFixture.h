// A SortieClerk under the in-process harness on a fake clock (testsupport::AppFixture), with a
// scratch plan store and helpers that run one application tick at a time and read back what it
// posted.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "JsonText.h"
#include "SortieClerk.h"

namespace sortietest {

// One point of a plan as JSON text; the numbers are written as given, so "10" and "10.0"
// stay what they are.
inline std::string Point(const std::string& name, const std::string& north, const std::string& east,
                         const std::string& depth, const std::string& speed,
                         const std::string& type) {
  return "{\"name\": \"" + name + "\", \"north\": " + north + ", \"east\": " + east +
         ", \"depth\": " + depth + ", \"speed\": " + speed + ", \"type\": \"" + type +
         "\", \"lon\": 121.5, \"lat\": 31.2}";
}

// A plan record under its name, with the given point texts.
inline std::string Plan(const std::string& name, const std::vector<std::string>& points) {
  std::string list;
  for (const std::string& point : points) list += (list.empty() ? "" : ", ") + point;
  return "\"" + name + "\": {\"taskName\": \"" + name +
         "\", \"duration\": -1, \"repeat\": 1, \"points\": [" + list + "]}";
}

// A plan store holding the given plan records.
inline std::string Store(const std::vector<std::string>& plans) {
  std::string members;
  for (const std::string& plan : plans) members += (members.empty() ? "" : ",\n") + plan;
  return "{\n" + members + "\n}\n";
}

// A posting as "VAR=value" (numbers in their shortest form).
inline std::string Describe(const CMOOSMsg& msg) {
  if (!msg.IsDouble()) return msg.GetKey() + "=" + msg.GetString();
  char number[32];
  std::snprintf(number, sizeof number, "%g", msg.GetDouble());
  return msg.GetKey() + "=" + number;
}

inline CMOOSMsg Text(const std::string& key, const std::string& value) {
  return MOOS::AppHarness::Str(key, value);
}
inline CMOOSMsg Number(const std::string& key, double value) {
  return MOOS::AppHarness::Num(key, value);
}
inline CMOOSMsg StartTask(const std::string& name) {
  return Text("uMission_action_cmd", "{\"action\": \"start\", \"taskName\": \"" + name + "\"}");
}
inline CMOOSMsg StopTask() {
  return Text("uMission_action_cmd", "{\"action\": \"stop\"}");
}

// The postings of the reset step, in order.
inline std::vector<std::string> ResetPostings() {
  return {"END_WayPoint=false", "CurrentPointComplete=false", "RUN=false",
          "MOOS_MANUAL_OVERRIDE=true"};
}

// The two-waypoint plan "p1": wp1 at north 10.0, east -4.5, depth 2, speed 1.5; wp2 at north
// 20, east 3.25, depth 2.5, speed 1.
inline std::string TwoWaypoints() {
  return Plan("p1", {Point("wp1", "10.0", "-4.5", "2", "1.5", "point"),
                     Point("wp2", "20", "3.25", "2.5", "1", "point")});
}
inline std::vector<std::string> Wp1Postings() {
  return {"WPT_UPDATE=points=10.0,-4.5#speed=1.5", "WPT_UPDATE=name=way_topoint",
          "DEPTH_UPDATE=depth=2", "SPEED_UPDATE=speed=1.5"};
}
inline std::vector<std::string> Wp2Postings() {
  return {"WPT_UPDATE=points=20,3.25#speed=1", "WPT_UPDATE=name=way_topoint",
          "DEPTH_UPDATE=depth=2.5", "SPEED_UPDATE=speed=1"};
}

// The parts one after the other: postings, or batches of mail.
template <typename Item>
std::vector<Item> Joined(std::initializer_list<std::vector<Item>> parts) {
  std::vector<Item> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class SortieFixture : public testsupport::AppFixture<SortieClerk> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratchDir().empty());
    storePath = scratch + "/plans.json";
  }

  // Starts the clerk as the run loop does: the connection first, then start-up. Without a
  // store path the block has no PLANCONFIGPATH line.
  void start(bool withStorePath = true) {
    std::string block = "ProcessConfig = pSortieWatch\n{\n  AppTick = 4\n";
    if (withStorePath) block += "  PLANCONFIGPATH = " + storePath + "\n";
    // Every run starts at the same time, so that a table's postings, made before its first
    // run, are not older than the start of a later one.
    clock.Set(kStartTime);
    makeApp("pSortieWatch", block + "}\n");
    ASSERT_TRUE(harness->Connect());
    ASSERT_TRUE(harness->StartUp());
    startupPostings = takePostings();
  }

  // Started and past the first reset step (second tick), idle.
  void startIdle(bool withStorePath = true) {
    start(withStorePath);
    tick();
    tick();
  }

  void writeStore(const std::string& text) const { std::ofstream(storePath) << text; }

  // One application tick: the batch (when there is one), then the step; then the clock moves
  // on by one tick (AppTick 4), so that the postings of the next batch are new ones. Returns
  // what the tick posted, without the feedback record (kept in `feedback`) and the status
  // reports.
  std::vector<std::string> tick(const std::vector<CMOOSMsg>& batch = {}) {
    if (!batch.empty()) {
      EXPECT_TRUE(harness->Mail(MOOSMSG_LIST(batch.begin(), batch.end())));
    }
    EXPECT_TRUE(harness->Step());
    clock.Advance(kTickSeconds);
    return takePostings();
  }
  static constexpr double kTickSeconds = 0.25;
  static constexpr double kStartTime = 1000.0;  // the fake clock's at every start

  std::vector<std::string> takePostings() {
    std::vector<std::string> posted;
    for (const CMOOSMsg& msg : harness->TakePostings()) {
      if (msg.GetKey() == "uMission_task_fb") {
        feedbackText = msg.GetString();
        EXPECT_TRUE(jsontext::parseJsonObject(feedbackText, feedback)) << feedbackText;
      } else if (msg.GetKey() != "APPCAST") {
        posted.push_back(Describe(msg));
      }
    }
    return posted;
  }

  // Idle with the two-waypoint plan stored, then started: the first waypoint is out and the
  // helm runs (third tick after the start).
  void runTwoWaypoints() {
    writeStore(Store({TwoWaypoints()}));
    startIdle();
    tick({StartTask("p1")});
    tick();
    ASSERT_EQ(tick(), Joined({Wp1Postings(), {"RUN=true", "MOOS_MANUAL_OVERRIDE=false"}}));
    ASSERT_EQ(app->subStep(), 1);
  }

  // From the tick after a fault was taken: the dispatch, the code posted once, idle, and the
  // reset step; the code stays in the feedback record.
  void expectCodePostedThenIdle(int code) {
    EXPECT_EQ(tick(), std::vector<std::string>{});
    EXPECT_EQ(tick(), std::vector<std::string>{"uMission_fault_fb=" + std::to_string(code)});
    EXPECT_EQ(feedback["state"].asInt(), 1);
    EXPECT_EQ(tick(), std::vector<std::string>{});
    EXPECT_EQ(tick(), ResetPostings());
    EXPECT_EQ(feedback["errorCode"].asInt(), code);
  }

  // The body of a status report requested now (no step runs).
  std::string requestedReport() {
    harness->Mail({Text("APPCAST_REQ", "")});
    EXPECT_TRUE(app->PostReport());
    takePostings();
    const std::string& report = app->getLastReport();
    size_t begin = 0;
    for (int line = 0; line < 3 && begin != std::string::npos; ++line)
      begin = report.find('\n', begin) + 1;
    const size_t warnings = report.find("Configuration Warnings:");
    const size_t end = report.rfind('\n', warnings - 2) + 1;
    return report.substr(begin, end - begin);
  }

  std::string storePath;
  std::vector<std::string> startupPostings;  // of the connection and start-up
  Json::Value feedback;                      // the last feedback record posted
  std::string feedbackText;
};

}  // namespace sortietest
