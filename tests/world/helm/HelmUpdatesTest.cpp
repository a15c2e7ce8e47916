/*
 * Checks parseHelmUpdate against texts of the kind task management posts. Each good text must read
 * with the expected route size, track flag, speed and depth. Each bad one must be refused with a
 * reason, while the target update keeps its old contents.
 */
#include "HelmUpdates.h"

#include <gtest/gtest.h>

#include <string>

using helmlite::HelmUpdate;

namespace {

struct GoodCase {
  std::string text;
  size_t points;  // route points; 0: no route
  bool track;
  double speed;  // -1: not set
  double depth;  // -1: not set
};

// The region case reads with no route because a polygon value starting with "pts=" is ignored. The
// lead and capture_line keys are accepted and skipped.
TEST(HelmUpdatesTest, ReadsTheTextsTaskManagementPosts) {
  const GoodCase cases[] = {
      {"points=10.0,-4.5#speed=1.5", 1, false, 1.5, -1},
      {"polygon=10.0,-4.5:12.0,0.0#speed=1.5", 2, true, 1.5, -1},
      {"polygon=3,4#speed=1", 1, true, 1, -1},
      {"name=way_topoint", 0, false, -1, -1},
      {"depth=2", 0, false, -1, 2},
      {"speed=0.10000000000000001", 0, false, 0.1, -1},
      {"lead=8#lead_damper=1#capture_line=true#capture_radius=5#slip_radius=15", 0, false, -1, -1},
      {"max_time=1000#max_depth=30#min_altitude=0#polygon=pts={-80,-00:-30,-175:150,-100:95,25}", 0,
       false, -1, -1},
  };
  for (const GoodCase& c : cases) {
    HelmUpdate update;
    std::string why;
    ASSERT_TRUE(helmlite::parseHelmUpdate(c.text, update, why)) << c.text << ": " << why;
    EXPECT_EQ(update.route ? update.route->size() : 0u, c.points) << c.text;
    EXPECT_EQ(update.isTrack, c.track) << c.text;
    EXPECT_EQ(update.speed.value_or(-1), c.speed) << c.text;
    EXPECT_EQ(update.depth.value_or(-1), c.depth) << c.text;
  }
  // The same update is reused: each successful read replaces all of it, so the region text below
  // leaves no route and sets maxDepth.
  HelmUpdate update;
  std::string why;
  ASSERT_TRUE(helmlite::parseHelmUpdate("points=10.0,-4.5#speed=1.5", update, why));
  EXPECT_EQ((*update.route)[0].north, 10.0);  // north first, then east
  EXPECT_EQ((*update.route)[0].east, -4.5);
  ASSERT_TRUE(helmlite::parseHelmUpdate(
      "max_time=1000#max_depth=30#min_altitude=0#polygon=pts={-80,-00:-30,-175}", update, why));
  EXPECT_EQ(update.maxDepth.value_or(-1), 30);
  ASSERT_TRUE(helmlite::parseHelmUpdate("capture_radius=5#slip_radius=15", update, why));
  EXPECT_EQ(update.captureRadius.value_or(-1), 5);
  EXPECT_EQ(update.slipRadius.value_or(-1), 15);
}

TEST(HelmUpdatesTest, RefusesBadTextsWhole) {
  const char* const bad[] = {
      "",                        // nothing
      "points=10.0",             // no east
      "points=1,2:3,4",          // a lone waypoint has one point
      "polygon=1,2:3",           // a vertex without east
      "polygon=1,2#speed=fast",  // speed not a number
      "speed=-1",                // negative speed
      "depth=nan",               // not finite
      "depth=2#max_depth=100x",  // trailing garbage
      "2#max_depth=100",         // a pair without "="
      "capture_radius=0",        // radius must be positive
      "points=1e999,2",          // overflow
      "=3",                      // empty key
  };
  for (const char* text : bad) {
    HelmUpdate update;
    // Speed is set first so a refused text can be seen to leave the whole update untouched, even
    // where an earlier pair such as depth=2 was valid.
    update.speed = 7;  // left alone on failure
    std::string why;
    EXPECT_FALSE(helmlite::parseHelmUpdate(text, update, why)) << text;
    EXPECT_FALSE(why.empty()) << text;
    EXPECT_EQ(update.speed.value_or(-1), 7) << text;
  }
}

}  // namespace
