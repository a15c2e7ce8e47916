// The plan records of the three sample plans exactly as the console writes them, byte for byte
// (member order, layout, number forms): a change in how a record is written shows here.
#include <functional>

#include "DeckConsoleFixture.h"

namespace {

// The SetPlan1 record: four "point" waypoints, perpetual false and repeat 1. Members appear in
// alphabetical order with tab indentation; clientStamp and sourceName are the values passed by the
// test.
const char* const kSetPlan1 = R"({
	"boardStamp" : -1,
	"clientStamp" : 1700000000.25,
	"closedLoop" : true,
	"constSpeed" : -1.0,
	"duration" : -1.0,
	"maxDepth" : -1.0,
	"minDepth" : -1.0,
	"origin" : 
	{
		"altitude" : 0.0,
		"lat" : 43.825298309326172,
		"lon" : -70.330398559570312
	},
	"perpetual" : false,
	"points" : 
	[
		{
			"depth" : 10.0,
			"east" : -1.0,
			"lat" : 43.824428558349609,
			"lon" : -70.328887939453125,
			"name" : "station_1",
			"north" : -1.0,
			"speed" : 3.0,
			"type" : "point"
		},
		{
			"depth" : 8.0,
			"east" : -1.0,
			"lat" : 43.824676513671875,
			"lon" : -70.327888488769531,
			"name" : "station_2",
			"north" : -1.0,
			"speed" : 5.0,
			"type" : "point"
		},
		{
			"depth" : 6.0,
			"east" : -1.0,
			"lat" : 43.823623657226562,
			"lon" : -70.327865600585938,
			"name" : "station_3",
			"north" : -1.0,
			"speed" : 7.0,
			"type" : "point"
		},
		{
			"depth" : 4.0,
			"east" : -1.0,
			"lat" : 43.823623657226562,
			"lon" : -70.328765869140625,
			"name" : "station_4",
			"north" : -1.0,
			"speed" : 9.0,
			"type" : "point"
		}
	],
	"priority" : 10,
	"repeat" : 1,
	"sourceAddress" : "127.0.0.1",
	"sourceName" : "CCU Neptus 0_163",
	"taskId" : "1",
	"taskName" : "east_waypt_survey"
})";

// The same layout as SetPlan1, but with four "track" waypoints at other positions, perpetual true,
// repeat -1, taskId "2" and another task name.
const char* const kSetPlan2 = R"({
	"boardStamp" : -1,
	"clientStamp" : 1700000000.25,
	"closedLoop" : true,
	"constSpeed" : -1.0,
	"duration" : -1.0,
	"maxDepth" : -1.0,
	"minDepth" : -1.0,
	"origin" : 
	{
		"altitude" : 0.0,
		"lat" : 43.825298309326172,
		"lon" : -70.330398559570312
	},
	"perpetual" : true,
	"points" : 
	[
		{
			"depth" : 9.0,
			"east" : -1.0,
			"lat" : 43.824195861816406,
			"lon" : -70.331535339355469,
			"name" : "station_1",
			"north" : -1.0,
			"speed" : 4.0,
			"type" : "track"
		},
		{
			"depth" : 7.0,
			"east" : -1.0,
			"lat" : 43.824298858642578,
			"lon" : -70.330329895019531,
			"name" : "station_2",
			"north" : -1.0,
			"speed" : 6.0,
			"type" : "track"
		},
		{
			"depth" : 5.0,
			"east" : -1.0,
			"lat" : 43.823516845703125,
			"lon" : -70.330345153808594,
			"name" : "station_3",
			"north" : -1.0,
			"speed" : 8.0,
			"type" : "track"
		},
		{
			"depth" : 3.0,
			"east" : -1.0,
			"lat" : 43.823207855224609,
			"lon" : -70.331405639648438,
			"name" : "station_4",
			"north" : -1.0,
			"speed" : 10.0,
			"type" : "track"
		}
	],
	"priority" : 10,
	"repeat" : -1,
	"sourceAddress" : "127.0.0.1",
	"sourceName" : "CCU Neptus 0_163",
	"taskId" : "2",
	"taskName" : "west_waypt_survey"
})";

// The same taskId, task name and waypoint positions as SetPlan1, but depths 9, 7, 5, 3, speeds 2
// to 8, types alternating track and point, and repeat 3.
const char* const kModifyPlan1 = R"({
	"boardStamp" : -1,
	"clientStamp" : 1700000000.25,
	"closedLoop" : true,
	"constSpeed" : -1.0,
	"duration" : -1.0,
	"maxDepth" : -1.0,
	"minDepth" : -1.0,
	"origin" : 
	{
		"altitude" : 0.0,
		"lat" : 43.825298309326172,
		"lon" : -70.330398559570312
	},
	"perpetual" : false,
	"points" : 
	[
		{
			"depth" : 9.0,
			"east" : -1.0,
			"lat" : 43.824428558349609,
			"lon" : -70.328887939453125,
			"name" : "station_1",
			"north" : -1.0,
			"speed" : 2.0,
			"type" : "track"
		},
		{
			"depth" : 7.0,
			"east" : -1.0,
			"lat" : 43.824676513671875,
			"lon" : -70.327888488769531,
			"name" : "station_2",
			"north" : -1.0,
			"speed" : 4.0,
			"type" : "point"
		},
		{
			"depth" : 5.0,
			"east" : -1.0,
			"lat" : 43.823623657226562,
			"lon" : -70.327865600585938,
			"name" : "station_3",
			"north" : -1.0,
			"speed" : 6.0,
			"type" : "track"
		},
		{
			"depth" : 3.0,
			"east" : -1.0,
			"lat" : 43.823623657226562,
			"lon" : -70.328765869140625,
			"name" : "station_4",
			"north" : -1.0,
			"speed" : 8.0,
			"type" : "point"
		}
	],
	"priority" : 10,
	"repeat" : 3,
	"sourceAddress" : "127.0.0.1",
	"sourceName" : "CCU Neptus 0_163",
	"taskId" : "1",
	"taskName" : "east_waypt_survey"
})";

// The number forms are fixed as well: boardStamp, priority and repeat print as integers, and the
// other numbers print with a decimal point.
TEST_F(DeckConsoleTest, PlanRecordTextsByteForByte) {
  start();
  // The records' sourceAddress is taken from the console's own address, so it must be the loopback
  // address for the texts to match.
  ASSERT_EQ(app->ownAddress(), "127.0.0.1");
  struct Case {
    const char* plan;
    // A std::function holds each member-function pointer, so every case calls its builder on *app
    // with a sender name and a stamp.
    std::function<std::string(DeckConsole&, const std::string&, double)> build;
    const char* text;
  };
  const Case cases[] = {
      {"SetPlan1", &DeckConsole::SetPlan1, kSetPlan1},
      {"SetPlan2", &DeckConsole::SetPlan2, kSetPlan2},
      {"ModifyPlan1", &DeckConsole::ModifyPlan1, kModifyPlan1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    // A fixed name and stamp make each record deterministic, and comparing whole strings fails on
    // any changed byte, including whitespace.
    EXPECT_EQ(c.build(*app, "CCU Neptus 0_163", 1700000000.25), c.text);
  }
}

}  // namespace
