// The plan record writer: which members each key set writes, under which keys, of which JSON
// kinds; the values the record takes from the plan and from what the sender adds.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "JsonText.h"
#include "SamplePlans.h"

namespace {

using sampleplans::KeySet;

// Builds one fixed plan and one fixed set of extras, renders them under the given key set and
// parses the text back, so both tests compare the same inputs across key sets. A parse failure is
// recorded, but the record is still returned, so the later checks fail as well instead of
// aborting.
Json::Value recordOf(KeySet keys) {
  sampleplans::RecordExtras extras;
  // The fractional half lets the tests see the stamp kept as a real number rather than cut to an
  // integer.
  extras.clientStamp = 1700000000.5;
  extras.taskId = "7";
  extras.sourceAddress = "10.0.0.9";
  // These are float literals: the record is checked against the float's value widened to double,
  // not against the decimal text.
  extras.originLon = -70.3304f;
  extras.originLat = 43.8253f;
  extras.originAltitude = 2;
  // The record built from this plan is expected to hold four points, a repeat of 4 and perpetual
  // false.
  const WayPointBehavior plan =
      sampleplans::behaviour(sampleplans::Sample::WestSurvey, "west", "me", 4, false);
  Json::Value record;
  EXPECT_TRUE(jsontext::parseJson(sampleplans::planRecordText(keys, plan, extras), record));
  return record;
}

TEST(PlanRecordText, EachKeySetWritesItsOwnMembers) {
  // The top-level and per-point member names that one key set is expected to write.
  struct Case {
    KeySet keys;
    std::vector<std::string> members;
    std::vector<std::string> pointMembers;
  };
  // The lists are sorted because jsoncpp returns member names in map order. Whole vectors are
  // compared, so one extra or missing key fails the case. TaskWindow uses keys with spaces and
  // writes only four members per point.
  const Case cases[] = {
      {KeySet::SurfaceLink,
       {"boardStamp", "clientStamp", "closedLoop", "constSpeed", "duration", "maxDepth", "minDepth",
        "origin", "perpetual", "points", "priority", "repeat", "sourceAddress", "sourceName",
        "taskId", "taskName"},
       {"depth", "east", "lat", "lon", "name", "north", "speed", "type"}},
      {KeySet::TaskWindow,
       {"board stamp", "client stamp", "closedLoop", "constSpeed", "duration", "maxDepth",
        "minDepth", "name", "perpetual", "points", "priority", "repeate", "source"},
       {"depth", "lat", "lon", "speed"}},
  };
  for (const Case& c : cases) {
    const Json::Value record = recordOf(c.keys);
    EXPECT_EQ(record.getMemberNames(), c.members);
    // ASSERT stops the case before the loop if the point count is wrong.
    ASSERT_EQ(record["points"].size(), 4u);
    for (const Json::Value& point : record["points"])
      EXPECT_EQ(point.getMemberNames(), c.pointMembers);
  }
}

TEST(PlanRecordText, ValuesComeFromThePlanAndTheExtras) {
  const Json::Value linked = recordOf(KeySet::SurfaceLink);
  EXPECT_EQ(linked["taskName"], "west");
  EXPECT_EQ(linked["taskId"], "7");
  EXPECT_EQ(linked["sourceName"], "me");
  EXPECT_EQ(linked["sourceAddress"], "10.0.0.9");
  EXPECT_EQ(linked["clientStamp"].asDouble(), 1700000000.5);
  // Type checks matter here: an integer stored as a real would still pass asInt but fail this.
  EXPECT_EQ(linked["boardStamp"].type(), Json::intValue);
  EXPECT_EQ(linked["boardStamp"].asInt(), -1);
  EXPECT_EQ(linked["repeat"].type(), Json::intValue);
  EXPECT_EQ(linked["repeat"].asInt(), 4);
  EXPECT_EQ(linked["perpetual"], false);
  // Duration must be written as a real, whatever its value.
  EXPECT_EQ(linked["duration"].type(), Json::realValue);
  EXPECT_EQ(linked["origin"]["lon"].asDouble(), static_cast<double>(-70.3304f));
  EXPECT_EQ(linked["origin"]["altitude"].asDouble(), 2.0);
  // The first point's longitude comes from the sample plan, compared exactly after widening.
  EXPECT_EQ(linked["points"][0]["lon"].asDouble(), static_cast<double>(-70.331535f));
  EXPECT_EQ(linked["points"][0]["type"], "track");
  EXPECT_EQ(linked["points"][3]["north"].asDouble(), -1.0);

  // The same plan under TaskWindow keys: the values are unchanged but sit under other keys, such
  // as "name", "source", "client stamp" and "repeate".
  const Json::Value window = recordOf(KeySet::TaskWindow);
  EXPECT_EQ(window["name"], "west");
  EXPECT_EQ(window["source"], "me");
  EXPECT_EQ(window["client stamp"].asDouble(), 1700000000.5);
  EXPECT_EQ(window["board stamp"].type(), Json::intValue);
  EXPECT_EQ(window["repeate"].asInt(), 4);
  EXPECT_EQ(window["points"][3]["speed"].asDouble(), 10.0);
}

}  // namespace
