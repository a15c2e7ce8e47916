/*
 * Unit tests of HelmLite, driven through an AppFixture and the MOOS AppHarness: mail is handed to
 * the app, one 0.25 s step runs, and the names of what it posted are compared. Helpers engage the
 * helm, set the navigation position, and collect a step's posting names with APPCAST left out.
 * Postings from before the step are discarded first, so each step is judged on its own. The cases
 * cover a lone waypoint, a track that advances one vertex per continuation, updates handed over
 * again, the slip radius, depth limits, malformed mail, and the order of subscriptions.
 */
#include "HelmLite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "moos/AppHarness.h"
#include "moos/MOOSTime.h"

namespace {

using Harness = MOOS::AppHarness;

class HelmLiteTest : public testsupport::AppFixture<HelmLite> {
 protected:
  void SetUp() override {
    // AppTick 4 is four iterations a second, the same rate as the 0.25 s steps below.
    ASSERT_TRUE(startApp("pHelmLite", "ProcessConfig = pHelmLite\n{\n  AppTick = 4\n}\n"));
  }

  void engage() {
    // Both are sent; the tests below treat the helm as engaged only once RUN is a valid "true".
    harness->Mail({Harness::Str("RUN", "true"), Harness::Str("MOOS_MANUAL_OVERRIDE", "false")});
  }
  void at(double north, double east, double depth = 0) {
    // NAV_Y carries north and NAV_X east, so the arguments reach them in the opposite order to
    // their names.
    harness->Mail({Harness::Num("NAV_Y", north), Harness::Num("NAV_X", east),
                   Harness::Num("NAV_DEPTH", depth)});
  }
  // The names of the step's postings, in order, without the status report.
  std::vector<std::string> step() {
    // Clears what earlier mail or steps posted, so only this step's postings are returned.
    harness->TakePostings();
    AppFixture::step(0.25);
    std::vector<std::string> names;
    for (const CMOOSMsg& msg : harness->TakePostings())
      if (msg.GetKey() != "APPCAST") names.push_back(msg.GetKey());
    return names;
  }
  // Expects at least one posting of `key`.
  double last(const std::string& key) { return harness->PostingsOf(key).back().GetDouble(); }
};

// The order in which each engaged step posts its set points.
const std::vector<std::string> kSetPoints = {"DESIRED_HEADING", "DESIRED_SPEED", "DESIRED_DEPTH"};

TEST_F(HelmLiteTest, SteersToALoneWaypointAndReportsItOnce) {
  at(0, 0);
  // Route points here read as north,east: "0,20" lies 20 m due east of the origin, hence the
  // heading of 90 below.
  harness->Mail({Harness::Str("WPT_UPDATE", "points=0,20#speed=1.5"),
                 Harness::Str("WPT_UPDATE", "name=way_topoint"),
                 Harness::Str("DEPTH_UPDATE", "depth=2"),
                 Harness::Str("SPEED_UPDATE", "speed=1.5")});
  // A route and set points are known but the helm is not engaged, so nothing is posted.
  EXPECT_TRUE(step().empty());  // not engaged yet
  engage();
  EXPECT_EQ(step(), kSetPoints);
  EXPECT_DOUBLE_EQ(last("DESIRED_HEADING"), 90.0);
  EXPECT_DOUBLE_EQ(last("DESIRED_SPEED"), 1.5);
  EXPECT_DOUBLE_EQ(last("DESIRED_DEPTH"), 2.0);
  at(0, 16);  // 4 m short, inside the capture radius of 5
  // Reaching the only point posts its completion and the route's end ahead of the set points.
  const std::vector<std::string> reached = {"CurrentPointComplete", "END_WayPoint",
                                            "DESIRED_HEADING", "DESIRED_SPEED", "DESIRED_DEPTH"};
  EXPECT_EQ(step(), reached);
  EXPECT_EQ(harness->PostingsOf("CurrentPointComplete").back().GetString(), "true");
  // The set points continue, but completion and end are not posted again.
  EXPECT_EQ(step(), kSetPoints);  // holds, reports nothing more
  harness->Mail({Harness::Str("MOOS_MANUAL_OVERRIDE", "true")});
  // Manual override silences every posting.
  EXPECT_TRUE(step().empty());
}

TEST_F(HelmLiteTest, FollowsATrackOneVertexPerContinuation) {
  engage();
  at(0, 0);
  // The same polygon comes twice with a name update in between; the first step afterwards still
  // steers for the first vertex.
  harness->Mail({Harness::Str("WPT_UPDATE", "polygon=0,10:10,10#speed=1"),
                 Harness::Str("WPT_UPDATE", "name=way_track"),
                 Harness::Str("WPT_UPDATE", "polygon=0,10:10,10#speed=1"),
                 Harness::Str("SPEED_UPDATE", "speed=1"), Harness::Str("DEPTH_UPDATE", "depth=1")});
  EXPECT_EQ(step(), kSetPoints);
  // 2 m short of the first vertex at (0,10), inside the capture radius.
  at(0, 8);
  const std::vector<std::string> vertex = {"CurrentPointComplete", "DESIRED_HEADING",
                                           "DESIRED_SPEED", "DESIRED_DEPTH"};
  EXPECT_EQ(step(), vertex);  // a vertex, not the end of the track
  at(0, 10);
  // At the vertex itself nothing new is reported, and the target index stays 0 until a
  // continuation, here a speed and a depth update, arrives.
  EXPECT_EQ(step(), kSetPoints);  // waits for the continuation
  EXPECT_EQ(app->follower().targetIndex(), 0u);
  harness->Mail({Harness::Str("SPEED_UPDATE", "speed=1"), Harness::Str("DEPTH_UPDATE", "depth=1")});
  EXPECT_EQ(step(), kSetPoints);
  // From (0,10) to (10,10) is due north.
  EXPECT_DOUBLE_EQ(last("DESIRED_HEADING"), 0.0);  // due north to the second vertex
  // 1 m from the last vertex, so this completion also ends the track.
  at(9, 10);
  const std::vector<std::string> end = {"CurrentPointComplete", "END_WayPoint", "DESIRED_HEADING",
                                        "DESIRED_SPEED", "DESIRED_DEPTH"};
  EXPECT_EQ(step(), end);
}

// A renewed connection hands over again the last route update and the continuation taken: the
// route goes on to the vertex it was steering to, neither restarted nor advanced.
TEST_F(HelmLiteTest, AnUpdateHandedAgainNeitherRestartsNorAdvancesTheRoute) {
  engage();
  at(0, 0);
  // Kept so that the very same message can be mailed again later, as a renewed connection hands it
  // over.
  const CMOOSMsg track = Harness::Str("WPT_UPDATE", "polygon=0,10:10,10:20,10#speed=1");
  harness->Mail({track});
  EXPECT_EQ(step(), kSetPoints);
  at(0, 10);
  EXPECT_EQ(step().front(), "CurrentPointComplete");
  const CMOOSMsg goOn = Harness::Str("SPEED_UPDATE", "speed=1");
  harness->Mail({goOn});
  EXPECT_EQ(step(), kSetPoints);
  ASSERT_EQ(app->follower().targetIndex(), 1u);
  at(10, 10);
  EXPECT_EQ(step().front(), "CurrentPointComplete");  // waits at the second vertex

  // The route update and the continuation handed over again leave the target at index 1.
  harness->Mail({track, goOn});
  EXPECT_EQ(step(), kSetPoints);
  EXPECT_EQ(app->follower().targetIndex(), 1u) << "the route stays where it was";
  // A new speed update counts as a further continuation and moves the target to index 2.
  harness->Mail({Harness::Str("SPEED_UPDATE", "speed=1")});  // a new continuation
  EXPECT_EQ(step(), kSetPoints);
  EXPECT_EQ(app->follower().targetIndex(), 2u);
}

TEST_F(HelmLiteTest, ATargetPassedInsideTheSlipRadiusCounts) {
  engage();
  at(0, 0);
  harness->Mail({Harness::Str("WPT_UPDATE", "points=8,20#speed=1")});
  EXPECT_EQ(step(), kSetPoints);
  // From (0,19) to (8,20) is sqrt(64 + 1), about 8.06 m: too far to capture, and the closest so
  // far.
  at(0, 19);  // closest approach: 8.06 m, outside the capture radius
  EXPECT_EQ(step(), kSetPoints);
  // At (0,24) the distance grows to sqrt(64 + 16), about 8.94 m, so the target is counted as
  // passed.
  at(0, 24);  // 8.9 m: moving away again
  EXPECT_EQ(step().front(), "CurrentPointComplete");
}

TEST_F(HelmLiteTest, EnforcesTheDepthLimits) {
  engage();
  at(0, 0, 1);
  // The op region allows 30 m, but the max-depth update caps the desired depth at 2 although 5 is
  // asked for.
  harness->Mail({Harness::Str("OPREGION_UPDATES", "max_time=1000#max_depth=30#min_altitude=0"),
                 Harness::Str("MAXDEEP_UPDATES", "max_depth=2"),
                 Harness::Str("WPT_UPDATE", "points=50,0#speed=1"),
                 Harness::Str("DEPTH_UPDATE", "depth=5")});
  EXPECT_EQ(step(), kSetPoints);
  EXPECT_DOUBLE_EQ(last("DESIRED_DEPTH"), 2.0);  // capped by the max-depth update
  // 31 m exceeds the op region's 30 m, so the step posts TaskFault "DepthOut" and a desired speed
  // of 0.
  at(0, 0, 31);
  std::vector<std::string> fault = {"TaskFault", "DESIRED_HEADING", "DESIRED_SPEED",
                                    "DESIRED_DEPTH"};
  EXPECT_EQ(step(), fault);
  EXPECT_EQ(harness->PostingsOf("TaskFault").back().GetString(), "DepthOut");
  EXPECT_DOUBLE_EQ(last("DESIRED_SPEED"), 0.0);
  EXPECT_EQ(step(), kSetPoints);  // reported once
  // The depth reset, together with a position back at 1 m, restores the speed of 1.
  harness->Mail({Harness::Str("OPREGION_RESET", "depth")});
  at(0, 0, 1);
  EXPECT_EQ(step(), kSetPoints);
  EXPECT_DOUBLE_EQ(last("DESIRED_SPEED"), 1.0);
}

TEST_F(HelmLiteTest, BadUpdatesWarnAndChangeNothing) {
  engage();
  at(0, 0);
  // Only the first update is valid. The next three are malformed: points that do not parse, a
  // number for SPEED_UPDATE, and a depth that is not a number. Each adds a run warning and changes
  // nothing, so the first route, speed 1.5 and the depth of 0 stay.
  harness->Mail({Harness::Str("WPT_UPDATE", "points=0,20#speed=1.5"),
                 Harness::Str("WPT_UPDATE", "points=abc#speed=9"), Harness::Num("SPEED_UPDATE", 3),
                 Harness::Str("DEPTH_UPDATE", "depth=deep")});
  EXPECT_EQ(step(), kSetPoints);
  EXPECT_DOUBLE_EQ(last("DESIRED_HEADING"), 90.0);
  EXPECT_DOUBLE_EQ(last("DESIRED_SPEED"), 1.5);
  EXPECT_DOUBLE_EQ(last("DESIRED_DEPTH"), 0.0);
  EXPECT_EQ(app->getRunWarnings().size(), 3u);
}

TEST_F(HelmLiteTest, SubscribesItsInputsInOrderAndWarnsOfWrongKinds) {
  // After the status report's own two.
  const std::vector<std::string> inputs = {"APPCAST_REQ",
                                           "APPCAST_REQ_PHELMLITE",
                                           "RUN",
                                           "MOOS_MANUAL_OVERRIDE",
                                           "WPT_UPDATE",
                                           "SPEED_UPDATE",
                                           "DEPTH_UPDATE",
                                           "OPREGION_UPDATES",
                                           "MAXDEEP_UPDATES",
                                           "OPREGION_RESET",
                                           "HELM_MAP_CLEAR",
                                           "NAV_X",
                                           "NAV_Y",
                                           "NAV_DEPTH"};
  EXPECT_EQ(harness->Registrations(), inputs);

  // A number where a text belongs, and the other way round: a run warning each, nothing taken.
  harness->Mail({Harness::Num("RUN", 1), Harness::Str("MOOS_MANUAL_OVERRIDE", "false"),
                 Harness::Str("NAV_X", "3"), Harness::Num("NAV_Y", 0),
                 Harness::Num("HELM_MAP_CLEAR", 0)});
  EXPECT_FALSE(app->engaged());
  EXPECT_EQ(app->getRunWarnings().size(), 2u);
  // A valid RUN and a numeric NAV_X are enough to engage.
  harness->Mail({Harness::Str("RUN", "true"), Harness::Num("NAV_X", 0)});
  EXPECT_TRUE(app->engaged());
  EXPECT_EQ(step(), kSetPoints);  // engaged with a position: it steers, if only to rest
}

}  // namespace
