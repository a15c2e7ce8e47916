// The three sample plan records in this program's older key set exactly as it writes them, byte
// for byte (member order, layout, number forms): a change in how a record is written shows here.
#include <functional>

#include "OrderDeskFixture.h"

namespace {

// Expected text for SetPlan1. Integer members (board stamp, priority, repeate) have no decimal
// point, while double members keep one even when whole, as in -1.0 and 10.0. Members are in
// alphabetical order and indented with tabs. "points" is followed by a line break before its
// array. The client stamp and source are the arguments passed at the comparison below.
const char* const kSetPlan1 = R"({
	"board stamp" : -1,
	"client stamp" : 1700000000.25,
	"closedLoop" : true,
	"constSpeed" : -1.0,
	"duration" : -1.0,
	"maxDepth" : -1.0,
	"minDepth" : -1.0,
	"name" : "east_waypt_survey",
	"perpetual" : true,
	"points" : 
	[
		{
			"depth" : 10.0,
			"lat" : 43.824428558349609,
			"lon" : -70.328887939453125,
			"speed" : 3.0
		},
		{
			"depth" : 8.0,
			"lat" : 43.824676513671875,
			"lon" : -70.327888488769531,
			"speed" : 5.0
		},
		{
			"depth" : 6.0,
			"lat" : 43.823623657226562,
			"lon" : -70.327865600585938,
			"speed" : 7.0
		},
		{
			"depth" : 4.0,
			"lat" : 43.823623657226562,
			"lon" : -70.328765869140625,
			"speed" : 9.0
		}
	],
	"priority" : 10,
	"repeate" : -1,
	"source" : "neptus-client-1"
})";

// Same members and layout as plan 1. Only the name and the four points differ: depths fall 9, 7,
// 5, 3 while speeds rise 4, 6, 8, 10.
const char* const kSetPlan2 = R"({
	"board stamp" : -1,
	"client stamp" : 1700000000.25,
	"closedLoop" : true,
	"constSpeed" : -1.0,
	"duration" : -1.0,
	"maxDepth" : -1.0,
	"minDepth" : -1.0,
	"name" : "west_waypt_survey",
	"perpetual" : true,
	"points" : 
	[
		{
			"depth" : 9.0,
			"lat" : 43.824195861816406,
			"lon" : -70.331535339355469,
			"speed" : 4.0
		},
		{
			"depth" : 7.0,
			"lat" : 43.824298858642578,
			"lon" : -70.330329895019531,
			"speed" : 6.0
		},
		{
			"depth" : 5.0,
			"lat" : 43.823516845703125,
			"lon" : -70.330345153808594,
			"speed" : 8.0
		},
		{
			"depth" : 3.0,
			"lat" : 43.823207855224609,
			"lon" : -70.331405639648438,
			"speed" : 10.0
		}
	],
	"priority" : 10,
	"repeate" : -1,
	"source" : "neptus-client-1"
})";

// Same name and coordinates as kSetPlan1, with each depth and speed one lower (10.0 and 3.0 become
// 9.0 and 2.0 at the first point). A modify record therefore differs from the set record only in
// those two members.
const char* const kModifyPlan1 = R"({
	"board stamp" : -1,
	"client stamp" : 1700000000.25,
	"closedLoop" : true,
	"constSpeed" : -1.0,
	"duration" : -1.0,
	"maxDepth" : -1.0,
	"minDepth" : -1.0,
	"name" : "east_waypt_survey",
	"perpetual" : true,
	"points" : 
	[
		{
			"depth" : 9.0,
			"lat" : 43.824428558349609,
			"lon" : -70.328887939453125,
			"speed" : 2.0
		},
		{
			"depth" : 7.0,
			"lat" : 43.824676513671875,
			"lon" : -70.327888488769531,
			"speed" : 4.0
		},
		{
			"depth" : 5.0,
			"lat" : 43.823623657226562,
			"lon" : -70.327865600585938,
			"speed" : 6.0
		},
		{
			"depth" : 3.0,
			"lat" : 43.823623657226562,
			"lon" : -70.328765869140625,
			"speed" : 8.0
		}
	],
	"priority" : 10,
	"repeate" : -1,
	"source" : "neptus-client-1"
})";

TEST_F(OrderDeskTest, PlanRecordTextsByteForByte) {
  // The test stops here if start-up fails, before *app is used by the builders below.
  ASSERT_TRUE(start());
  struct Case {
    const char* plan;
    // Holds a pointer to an OrderDesk member, called with the desk as its first argument. All
    // three builders share this signature.
    std::function<std::string(OrderDesk&, const std::string&, double)> build;
    const char* text;
  };
  const Case cases[] = {
      {"SetPlan1", &OrderDesk::SetPlan1, kSetPlan1},
      {"SetPlan2", &OrderDesk::SetPlan2, kSetPlan2},
      {"ModifyPlan1", &OrderDesk::ModifyPlan1, kModifyPlan1},
  };
  for (const Case& c : cases) {
    // Names the plan in any failure message from this pass of the loop.
    SCOPED_TRACE(c.plan);
    // Compares the whole string, so a change in spacing, member order or number form fails just
    // like a changed value.
    EXPECT_EQ(c.build(*app, "neptus-client-1", 1700000000.25), c.text);
  }
}

}  // namespace
