/*
 * Checks the device monitor text that convertEmbeddedFormat produces. It covers the exact text at
 * start-up, the values after navigation and fault mail with an origin set, north and east as
 * offsets from that origin, and the absence of null and -0.0 when the inputs are not finite or
 * give a negative zero. Each test starts the app, sometimes with origin lines, mails NAV_ and
 * Fault_ variables, and then reads record().
 */
#include <cmath>
#include <limits>

#include "Angles.h"
#include "HullLinkFixture.h"
#include "JsonText.h"

namespace {

using angles::kPi;

class DeviceMonitorRecord : public HullLinkFixture {
 protected:
  // Only the returned text is used here; tests that need values parse that text again rather than
  // reading the filled Json::Value.
  std::string record() {
    Json::Value value;
    return app->convertEmbeddedFormat(value);
  }
};

TEST_F(DeviceMonitorRecord, ExactTextOfTheStartUpState) {
  start();
  // Members sorted, tab indentation, integers without and reals with a decimal point, no final
  // line break.
  EXPECT_EQ(record(),
            "{\n"
            "\t\"batteryLevel\" : 60,\n"
            "\t\"batteryTemp\" : 25,\n"
            "\t\"batteryVoltage\" : 15,\n"
            "\t\"currentAltitude\" : 0,\n"
            "\t\"currentLat\" : 0.0,\n"
            "\t\"currentLon\" : 0.0,\n"
            "\t\"depth\" : 0,\n"
            "\t\"driveMode\" : 255,\n"
            "\t\"dvlStatus\" : 0,\n"
            "\t\"dvlVX\" : 0,\n"
            "\t\"dvlVY\" : 0,\n"
            "\t\"dvlVZ\" : 0,\n"
            "\t\"east\" : 0.0,\n"
            "\t\"faultBattery\" : 0,\n"
            "\t\"faultEmergencyBattery\" : 0,\n"
            "\t\"faultLeakSensor\" : 0,\n"
            "\t\"faultThrust\" : 0,\n"
            "\t\"height\" : 0,\n"
            "\t\"insVX\" : 0.0,\n"
            "\t\"insVY\" : 0.0,\n"
            "\t\"insVZ\" : 0.0,\n"
            "\t\"iridium\" : 255,\n"
            "\t\"lightEnable\" : 0,\n"
            "\t\"north\" : 0.0,\n"
            "\t\"pitch\" : 0,\n"
            "\t\"referenceAltitude\" : 0.0,\n"
            "\t\"referenceLat\" : 0.0,\n"
            "\t\"referenceLon\" : 0.0,\n"
            "\t\"roll\" : 0,\n"
            "\t\"rpm\" : 0,\n"
            "\t\"throwingLoadEnable\" : 255,\n"
            "\t\"yaw\" : 0.0\n"
            "}");
}

TEST_F(DeviceMonitorRecord, ExactTextAfterNavigationAndFaults) {
  start("LongOrigin = 121.5\nLatOrigin = 31.25\nAltOrigin = 2\n");
  // NAV_YAW is given in radians (pi/2) and is expected back as 270.0. Fault_LeakSensor 2147483649
  // lies just above the largest 32-bit int, and the expected line keeps it whole. NAV_PITCH 0.3
  // and NAV_DEPTH 12 are still expected to show pitch 0 and depth 0.
  ASSERT_TRUE(mail({num("NAV_YAW", kPi / 2), num("NAV_SPEED", 2), num("NAV_LAT", 31.25),
                    num("NAV_LONG", 121.5), num("NAV_PITCH", 0.3), num("NAV_DEPTH", 12),
                    num("Fault_LeakSensor", 2147483649.0), num("Fault_Battery", 3),
                    num("Fault_EmergencyBattery", 4), num("Fault_Thrust", 5)}));
  // Heading 270: north ~0, east +2 m/s (the east component is -v sin(psi)), scaled by 0.01.
  const std::string text = record();
  Json::Value parsed;
  ASSERT_TRUE(jsontext::parseJsonObject(text, parsed));
  // 32 is the same member count as the start-up text, so the mail adds no member and drops none.
  EXPECT_EQ(parsed.size(), 32u);
  EXPECT_NEAR(parsed["insVX"].asDouble(), 0.0, 1e-8);
  EXPECT_NEAR(parsed["insVY"].asDouble(), 0.02, 1e-8);
  // The position equals the origin but for the altitude: the local offset is 0.
  EXPECT_NEAR(parsed["north"].asDouble(), 0.0, 1e-6);
  EXPECT_NEAR(parsed["east"].asDouble(), 0.0, 1e-6);
  // Everything but the two velocities and the offsets, to the letter.
  const std::string expectedLines[] = {"\t\"currentLat\" : 31.25,\n",
                                       "\t\"currentLon\" : 121.5,\n",
                                       "\t\"depth\" : 0,\n",
                                       "\t\"driveMode\" : 255,\n",
                                       "\t\"faultBattery\" : 3,\n",
                                       "\t\"faultEmergencyBattery\" : 4,\n",
                                       "\t\"faultLeakSensor\" : 2147483649,\n",
                                       "\t\"faultThrust\" : 5,\n",
                                       "\t\"insVZ\" : 0.0,\n",
                                       "\t\"pitch\" : 0,\n",
                                       "\t\"referenceAltitude\" : 2.0,\n",
                                       "\t\"referenceLat\" : 31.25,\n",
                                       "\t\"referenceLon\" : 121.5,\n",
                                       "\t\"yaw\" : 270.0\n",
                                       "\t\"currentAltitude\" : 0,\n"};
  // Each line is searched as a substring. The trailing ",\n" or "\n" also pins a position: yaw
  // must be the last member and currentAltitude must not be.
  for (const std::string& line : expectedLines) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  // The text must not end with a line break.
  EXPECT_NE(text.back(), '\n');
  for (const char* integer : {"driveMode", "height", "depth", "pitch", "roll", "currentAltitude",
                              "dvlVX", "rpm", "batteryLevel", "faultLeakSensor", "iridium"}) {
    // faultLeakSensor must still read as integral even though its value is beyond the 32-bit
    // range.
    EXPECT_TRUE(parsed[integer].isIntegral()) << integer;
  }
  for (const char* real : {"yaw", "insVX", "insVY", "insVZ", "currentLon", "currentLat", "north",
                           "east", "referenceLon", "referenceLat", "referenceAltitude"}) {
    // realValue means the member is written with a decimal point, as in referenceAltitude 2.0 from
    // AltOrigin = 2.
    EXPECT_EQ(parsed[real].type(), Json::realValue) << real;
  }
}

TEST_F(DeviceMonitorRecord, NorthAndEastAreTheCurrentPositionsOffsetFromTheOrigin) {
  start("LongOrigin = 121.5\nLatOrigin = 31.25\nAltOrigin = 0\n");
  // The latitude is 0.01 degree north of the origin and the longitude 0.01 degree west, so north
  // should be positive and east negative.
  ASSERT_TRUE(mail({num("NAV_LAT", 31.26), num("NAV_LONG", 121.49)}));
  Json::Value parsed;
  ASSERT_TRUE(jsontext::parseJsonObject(record(), parsed));
  // 0.01 degree of latitude is about 1109 m here; 0.01 degree of longitude about 952 m.
  EXPECT_NEAR(parsed["north"].asDouble(), 1109, 3);
  // A tolerance of 3 m leaves room for the conversion from degrees to metres.
  EXPECT_NEAR(parsed["east"].asDouble(), -952, 3);
}

TEST_F(DeviceMonitorRecord, EveryRealIsANumberAndNoneIsMinusZero) {
  start("LongOrigin = 121.5\nLatOrigin = 31.25\n");
  // Heading 0 gives a velocity east of -0; the position values are no numbers.
  ASSERT_TRUE(mail({num("NAV_YAW", 0), num("NAV_SPEED", 1.5), num("NAV_LAT", std::nan("")),
                    num("NAV_LONG", std::numeric_limits<double>::infinity())}));
  const std::string text = record();
  // The search covers the whole text, so every member derived from the NaN latitude or infinite
  // longitude must be written as a number.
  EXPECT_EQ(text.find("null"), std::string::npos) << text;
  EXPECT_EQ(text.find("-0.0"), std::string::npos) << text;
  // At heading 0, yaw must be "0.0" and still the last member; insVY must be a plain 0.0.
  EXPECT_NE(text.find("\t\"yaw\" : 0.0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t\"insVY\" : 0.0,\n"), std::string::npos) << text;
}

TEST_F(DeviceMonitorRecord, WithTheOriginAtZeroAndNoPositionNorthAndEastAreZero) {
  start();
  // The speed and yaw give non-zero velocities, but with no position mailed north and east must
  // stay exactly 0, hence EXPECT_EQ rather than a tolerance.
  ASSERT_TRUE(mail({num("NAV_YAW", 1), num("NAV_SPEED", 3)}));
  Json::Value parsed;
  ASSERT_TRUE(jsontext::parseJsonObject(record(), parsed));
  EXPECT_EQ(parsed["north"].asDouble(), 0.0);
  EXPECT_EQ(parsed["east"].asDouble(), 0.0);
}

}  // namespace
