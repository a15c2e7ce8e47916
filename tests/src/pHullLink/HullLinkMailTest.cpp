/*
 * Tests how the board link handles mail and frames. SetUp starts the app through HullLinkFixture,
 * and each case posts batches with mail(). It then reads the command image, the estimated-state
 * and embedded-info snapshots, or the serialized frame bytes. mail() returns false when any
 * message of the batch fails, and most cases also put a harmless message after the failing one to
 * show that the rest of the batch is still handled. Thrust and angle bytes are sign-magnitude: the
 * high bit is the sign and the low seven bits the size, so -30 becomes 0x80 | 30 = 0x9E.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "Angles.h"
#include "HullLinkFixture.h"

namespace {

using angles::kPi;
const char* const kParseFailure = "Failed to parse JSON string.\n";

// Each case starts the app with default settings. image() reads the live command image by
// reference, while state() returns a fresh copy on every call. enableManual() asserts that
// switching to manual mode succeeds, so later checks start from drive mode 2.
class HullLinkMail : public HullLinkFixture {
 protected:
  void SetUp() override { start(); }
  const AUVExecuteCommand& image() { return app->commandImage(); }
  EstimatedState state() { return app->estimatedStateSnapshot(); }
  void enableManual() { ASSERT_TRUE(mail({num("uManual_enable_cmd", 1)})); }
};

// The registrations are cleared between the two checks, so the second list shows that connecting
// again subscribes all the inputs anew, in the same order as at start-up.
TEST_F(HullLinkMail, SubscribesToTheSeventeenInputsInOrder) {
  const std::vector<std::string> expected{"NAV_X",
                                          "NAV_Y",
                                          "NAV_Z",
                                          "NAV_LAT",
                                          "NAV_LONG",
                                          "NAV_SPEED",
                                          "NAV_DEPTH",
                                          "NAV_YAW",
                                          "NAV_PITCH",
                                          "Fault_LeakSensor",
                                          "Fault_Battery",
                                          "Fault_EmergencyBattery",
                                          "Fault_Thrust",
                                          "uManual_drive_cmd",
                                          "uMotion_control_cmd",
                                          "uManual_enable_cmd",
                                          "uMission_origin_cmd"};
  EXPECT_EQ(harness->Registrations(), expected);  // from OnStartUp
  harness->ClearRegistrations();
  EXPECT_TRUE(harness->Connect());
  EXPECT_EQ(harness->Registrations(), expected);
}

TEST_F(HullLinkMail, NavigationValuesLandInTheEstimatedState) {
  // NAV_UNKNOWN is in the batch, yet mail() still returns true: an unknown key is skipped, not
  // failed. NAV_Z 5 lands as offsetDown -5. Latitude and longitude are stored as floats, and 31.25
  // and 121.5 are exact in float, so plain equality holds.
  EXPECT_TRUE(mail({num("NAV_X", 3), num("NAV_Y", 4), num("NAV_Z", 5), num("NAV_LAT", 31.25),
                    num("NAV_LONG", 121.5), num("NAV_DEPTH", 6), num("NAV_PITCH", 0.5),
                    num("NAV_UNKNOWN", 9)}));
  const EstimatedState s = state();
  EXPECT_EQ(s.offsetEast, 3);
  EXPECT_EQ(s.offsetNorth, 4);
  EXPECT_EQ(s.offsetDown, -5);
  EXPECT_EQ(s.currentLat, 31.25f);
  EXPECT_EQ(s.currentLon, 121.5f);
  EXPECT_EQ(s.depth, 6);
  EXPECT_EQ(s.pitch, 0.5f);
}

TEST_F(HullLinkMail, NavigationValuesThatAreNoNumberLeaveThePreviousOnes) {
  ASSERT_TRUE(mail({num("NAV_X", 3), num("NAV_Y", 4), num("NAV_Z", 5), num("NAV_LAT", 31.25),
                    num("NAV_LONG", 121.5), num("NAV_DEPTH", 6), num("NAV_PITCH", 0.5),
                    num("NAV_YAW", -kPi / 2), num("NAV_SPEED", 2)}));
  const EstimatedState before = state();
  const double inf = std::numeric_limits<double>::infinity();
  // The state must match byte for byte, so no field may move. 1e39 is beyond the float range and
  // is refused like NaN and the infinities.
  for (const char* key : {"NAV_X", "NAV_Y", "NAV_Z", "NAV_LAT", "NAV_LONG", "NAV_DEPTH",
                          "NAV_PITCH", "NAV_YAW", "NAV_SPEED"}) {
    for (double value : {std::nan(""), inf, -inf, 1e39}) {
      EXPECT_TRUE(mail({num(key, value)}));
      const EstimatedState after = state();
      EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << key << " " << value;
    }
  }
  // A latitude beyond the poles is no latitude either.
  EXPECT_TRUE(mail({num("NAV_LAT", 90.5), num("NAV_LAT", -91)}));
  EXPECT_EQ(state().currentLat, 31.25f);
  EXPECT_TRUE(mail({num("NAV_LAT", -90)}));
  EXPECT_EQ(state().currentLat, -90.0f);
}

TEST_F(HullLinkMail, APostingOfTheWrongKindIsIgnoredWithOneLine) {
  // Sets a known starting state: leak fault 5, heading 90, depth 2, and manual mode with a drive
  // command.
  ASSERT_TRUE(mail({num("Fault_LeakSensor", 5), num("NAV_YAW", -kPi / 2), num("NAV_DEPTH", 2),
                    num("uManual_enable_cmd", 1),
                    str("uManual_drive_cmd", R"({"Thrust": 20, "Heading": 10})")}));
  struct Case {
    CMOOSMsg msg;
    const char* line;
  };
  const Case cases[] = {
      {str("Fault_LeakSensor", "abc"),
       "Ignored Fault_LeakSensor: a text where a number is expected.\n"},
      {str("NAV_YAW", "0"), "Ignored NAV_YAW: a text where a number is expected.\n"},
      {str("NAV_DEPTH", ""), "Ignored NAV_DEPTH: a text where a number is expected.\n"},
      {str("uManual_enable_cmd", "1"),
       "Ignored uManual_enable_cmd: a text where a number is expected.\n"},
      {num("uManual_drive_cmd", 50),
       "Ignored uManual_drive_cmd: a number where a text is expected.\n"},
      {num("uMotion_control_cmd", 1),
       "Ignored uMotion_control_cmd: a number where a text is expected.\n"},
      {num("uMission_origin_cmd", 0),
       "Ignored uMission_origin_cmd: a number where a text is expected.\n"},
  };
  const std::vector<uint8_t> frame = frameBytes();
  // Each wrong-kind posting goes first, with NAV_PITCH 1 after it. The check expects one line, a
  // false result, the earlier values and frame kept, and pitch 1 applied. Pitch is set back to 0
  // so that the next case's check means something.
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mail({c.msg, num("NAV_PITCH", 1)})) << c.msg.GetKey();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(app->embeddedInfoSnapshot().fault_leakSensor, 5u);
    EXPECT_NEAR(state().yaw, 90, 1e-4);
    EXPECT_EQ(state().depth, 2);
    EXPECT_TRUE(image().manual_mode) << c.msg.GetKey();
    EXPECT_EQ(frameBytes(), frame) << c.msg.GetKey();
    EXPECT_EQ(state().pitch, 1) << "the rest of the batch is handled";
    mail({num("NAV_PITCH", 0)});
  }
}

TEST_F(HullLinkMail, YawBecomesTheNegatedHeadingInDegrees) {
  struct Case {
    double radians;
    float heading;
  };
  // The heading is the yaw negated, in degrees, wrapped into 0 to 360. For example, π/2 gives -90,
  // which wraps to 270, and both π and -π give 180.
  const Case cases[] = {{-kPi / 2, 90}, {0, 0}, {kPi / 2, 270}, {kPi, 180}, {-kPi, 180}};
  for (const Case& c : cases) {
    mail({num("NAV_YAW", c.radians)});
    EXPECT_NEAR(state().yaw, c.heading, 1e-4) << c.radians;
  }
  mail({num("NAV_YAW", -kPi / 2)});
  // 4.0 is above π and -3.2 is below -π, so both are refused like NaN and infinity. The heading
  // set just above, 90, stays.
  for (double outside : {4.0, -3.2, std::nan(""), std::numeric_limits<double>::infinity()}) {
    mail({num("NAV_YAW", outside)});
    EXPECT_NEAR(state().yaw, 90, 1e-4) << outside << " must leave the heading";
  }
}

TEST_F(HullLinkMail, SpeedSplitsAlongTheHeldHeading) {
  // At heading 90 the whole speed lands in the east part as -2. At heading 0 it lands in the north
  // part as 1.5. The down part stays 0.
  mail({num("NAV_YAW", -kPi / 2), num("NAV_SPEED", 2)});  // heading 90
  EXPECT_NEAR(state().linearVelocityNorth, 0, 1e-6);
  EXPECT_NEAR(state().linearVelocityEast, -2, 1e-6);
  EXPECT_EQ(state().linearVelocityDown, 0);
  mail({num("NAV_YAW", 0), num("NAV_SPEED", 1.5)});  // heading 0
  EXPECT_NEAR(state().linearVelocityNorth, 1.5, 1e-6);
  EXPECT_NEAR(state().linearVelocityEast, 0, 1e-6);
}

TEST_F(HullLinkMail, FaultValuesKeepTheirLowBits) {
  struct Case {
    const char* key;
    double value;
    uint32_t expected;
  };
  // The leak fault keeps 32 bits and the other faults keep 8. The value is cut toward zero and
  // then wrapped. For example, 3.9 gives 3, -2.7 gives -2, which becomes 0xFE, and 2^32 + 7 gives
  // 7.
  const Case cases[] = {
      {"Fault_LeakSensor", 2147483649.0, 2147483649u},
      {"Fault_LeakSensor", -1, 0xFFFFFFFFu},
      {"Fault_LeakSensor", 3.9, 3},
      {"Fault_LeakSensor", -0.5, 0},
      {"Fault_LeakSensor", 4294967296.0 + 7, 7},
      {"Fault_LeakSensor", 1e20, static_cast<uint32_t>(std::fmod(1e20, 4294967296.0))},
      {"Fault_Battery", 257, 1},
      {"Fault_Battery", -1, 0xFF},
      {"Fault_EmergencyBattery", 255.9, 255},
      {"Fault_EmergencyBattery", -2.7, 0xFE},
      {"Fault_Thrust", 1e19, static_cast<uint32_t>(std::fmod(1e19, 256.0))},
      {"Fault_Thrust", 18, 18},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(mail({num(c.key, c.value)}));
    const AUVEmbedded e = app->embeddedInfoSnapshot();
    // Maps the case's key to the matching field of the snapshot. Any key not named here reads the
    // emergency-battery fault.
    const uint32_t got = std::string(c.key) == "Fault_LeakSensor" ? e.fault_leakSensor
                         : std::string(c.key) == "Fault_Battery"  ? e.fault_battery
                         : std::string(c.key) == "Fault_Thrust"   ? e.fault_thrust
                                                                  : e.fault_emergencyBattery;
    EXPECT_EQ(got, c.expected) << c.key << " " << c.value;
  }
  // Values that are not finite are ignored.
  mail({num("Fault_LeakSensor", 5), num("Fault_Battery", 6)});
  mail({num("Fault_LeakSensor", std::nan("")),
        num("Fault_Battery", std::numeric_limits<double>::infinity())});
  EXPECT_EQ(app->embeddedInfoSnapshot().fault_leakSensor, 5u);
  EXPECT_EQ(app->embeddedInfoSnapshot().fault_battery, 6);
}

TEST_F(HullLinkMail, ManualEnableSetsDriveModeOnlyForExactlyOne) {
  struct Case {
    double value;
    uint8_t driveMode;
    bool manual;
  };
  // Only exactly 1 turns manual mode on. The values 0.5, 2 and -1 each follow a 1, so each one is
  // shown turning manual mode off again, back to automatic mode 0xFF.
  const Case cases[] = {{1, 2, true}, {0, 0xFF, false}, {1, 2, true},     {0.5, 0xFF, false},
                        {1, 2, true}, {2, 0xFF, false}, {-1, 0xFF, false}};
  for (const Case& c : cases) {
    EXPECT_TRUE(mail({num("uManual_enable_cmd", c.value)}));
    EXPECT_EQ(image().drive_mode, c.driveMode) << c.value;
    EXPECT_EQ(image().manual_mode, c.manual) << c.value;
  }
}

TEST_F(HullLinkMail, EveryChangeOfModePutsTheRestFrame) {
  const std::vector<uint8_t> constructorFrame = frameBytes();
  // Thrust 50 is stored as 0x32. Switching to manual then clears the thrust and all four helm
  // angles.
  ASSERT_TRUE(mail({str("uMotion_control_cmd", R"({"thrust":50,"rudder":10,"elevator":-5})")}));
  ASSERT_EQ(image().thrust, 0x32);
  enableManual();
  EXPECT_EQ(image().thrust, 0);
  EXPECT_EQ(image().helm_top_angle, 0);
  EXPECT_EQ(image().helm_bottom_angle, 0);
  EXPECT_EQ(image().helm_left_angle, 0);
  EXPECT_EQ(image().helm_right_angle, 0);
  EXPECT_EQ(image().drive_mode, 2);

  ASSERT_TRUE(mail({str("uManual_drive_cmd", R"({"Thrust":-30,"Heading":-90})")}));
  // Thrust -30 gives 0x9E, and heading -90 becomes yaw 2700, which is 270 degrees in tenths.
  ASSERT_EQ(image().thrust, 0x9E);
  enableManual();  // no change of mode: the manual command stays
  EXPECT_EQ(image().thrust, 0x9E);
  EXPECT_EQ(image().yaw, 2700);
  ASSERT_TRUE(mail({num("uManual_enable_cmd", 0)}));
  // The rest frame is the constructor's command: the manual heading goes with the thrust.
  EXPECT_EQ(image().thrust, 0);
  EXPECT_EQ(image().yaw, 0);
  EXPECT_EQ(image().depth, 0);
  EXPECT_FALSE(image().manual_mode);
  // Leaving manual mode brings back the frame captured before any command, byte for byte.
  EXPECT_EQ(frameBytes(), constructorFrame);
}

TEST_F(HullLinkMail, ManualDriveTable) {
  enableManual();
  struct Case {
    const char* text;
    uint8_t thrust;
    uint16_t yaw;
  };
  // Headings are clamped to the range -180 to 180 before the shift into 0 to 360. So 200, -200 and
  // 359.9 all give 1800, while -0.05 gives 3599. Fractions are dropped: thrust 12.9 gives 12. A
  // missing member counts as 0.
  const Case cases[] = {
      {R"({"Thrust": -30, "Heading": -90})", 0x9E, 2700},
      {R"({"Thrust": 100, "Heading": 180})", 0x64, 1800},
      {R"({"Thrust": -100, "Heading": -0.05})", 0xE4, 3599},
      {R"({"Thrust": 0, "Heading": 200})", 0x00, 1800},
      {R"({"Thrust": 0, "Heading": -200})", 0x00, 1800},
      {R"({"Thrust": 0, "Heading": -180})", 0x00, 1800},
      {R"({"Thrust": 5, "Heading": -0.00001})", 0x05, 0},
      {R"({"Thrust": 5, "Heading": 90.55})", 0x05, 905},
      {R"({"Thrust": 5, "Heading": 359.9})", 0x05, 1800},
      {R"({"Thrust": 12.9, "Heading": 0})", 0x0C, 0},
      {R"({"Heading": 45})", 0x00, 450},
      {R"({"Thrust": 7})", 0x07, 0},
  };
  for (const Case& c : cases) {
    // Each round first checks that an actuator command is refused while in manual mode.
    ASSERT_TRUE(mail({str("uMotion_control_cmd", "{}")}) == false);  // refused in manual mode
    EXPECT_TRUE(mail({str("uManual_drive_cmd", c.text)})) << c.text;
    EXPECT_EQ(image().thrust, c.thrust) << c.text;
    EXPECT_EQ(image().yaw, c.yaw) << c.text;
    EXPECT_EQ(image().depth, 0);
    EXPECT_EQ(image().drive_mode, 2);
  }
}

TEST_F(HullLinkMail, ManualDriveClearsTheActuatorAngles) {
  mail({str("uMotion_control_cmd", R"({"thrust":10,"rudder":20,"elevator":-20})")});
  enableManual();
  mail({str("uManual_drive_cmd", R"({"Thrust":10,"Heading":10})")});
  const std::vector<uint8_t> frame = frameBytes();
  // After the manual drive, the four angle bytes left by the earlier actuator command are zero.
  for (int offset = 11; offset <= 14; ++offset) EXPECT_EQ(frame[offset], 0) << offset;
}

TEST_F(HullLinkMail, ManualDriveOutsideManualModeIsIgnored) {
  const std::vector<uint8_t> before = frameBytes();
  testing::internal::CaptureStderr();
  // Outside manual mode, a manual drive is not even parsed. Even invalid JSON prints nothing, and
  // mail() returns true.
  EXPECT_TRUE(mail({str("uManual_drive_cmd", R"({"Thrust":50,"Heading":10})"),
                    str("uManual_drive_cmd", "not json")}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(frameBytes(), before);
}

TEST_F(HullLinkMail, ThrustOutOfRangeFailsOnlyItsOwnMessage) {
  enableManual();
  mail({str("uManual_drive_cmd", R"({"Thrust":20,"Heading":10})")});
  // A thrust of ±101 fails its message silently, unlike a parse failure. The earlier 20 and 10
  // stay, as 0x14 and yaw 100.
  for (const char* text : {R"({"Thrust":101,"Heading":50})", R"({"Thrust":-101,"Heading":50})"}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mail({str("uManual_drive_cmd", text), num("NAV_DEPTH", 7)}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "silent";
    EXPECT_EQ(image().thrust, 0x14);
    EXPECT_EQ(image().yaw, 100);
    EXPECT_EQ(state().depth, 7) << "the rest of the batch is handled";
    mail({num("NAV_DEPTH", 0)});
  }
}

TEST_F(HullLinkMail, ActuatorCommandSaturatesAfterManualDriving) {
  enableManual();
  mail({str("uManual_drive_cmd", R"({"Thrust":20,"Heading":-90})")});
  mail({num("uManual_enable_cmd", 0)});  // the rest frame: the manual heading is gone
  // Values are clamped to their limits: thrust 120 becomes 100 (0x64), rudder 45 becomes 30
  // (0x1E), and elevator -45 becomes -30 (0x9E). Yaw is 0 because the rest frame cleared the
  // manual heading.
  EXPECT_TRUE(mail({str("uMotion_control_cmd",
                        R"({"thrust": 120, "rudder": 45, "elevator": -45, "mode": 2})")}));
  EXPECT_EQ(image().thrust, 0x64);
  EXPECT_EQ(image().helm_top_angle, 0x1E);
  EXPECT_EQ(image().helm_bottom_angle, 0x1E);
  EXPECT_EQ(image().helm_left_angle, 0x9E);
  EXPECT_EQ(image().helm_right_angle, 0x9E);
  EXPECT_EQ(image().yaw, 0);
  EXPECT_EQ(image().drive_mode, 0xFF);
  // Thrust -17 gives 0x91, and rudder 1.9 is cut to 1.
  EXPECT_TRUE(mail({str("uMotion_control_cmd", R"({"thrust": -17, "rudder": 1.9})")}));
  EXPECT_EQ(image().thrust, 0x91);
  EXPECT_EQ(image().helm_top_angle, 0x01);
  EXPECT_EQ(image().helm_left_angle, 0x00);  // a missing member counts as 0
}

TEST_F(HullLinkMail, ActuatorCommandInManualModeLetsTheBatchGoOn) {
  enableManual();
  mail({str("uManual_drive_cmd", R"({"Thrust":20,"Heading":0})")});
  testing::internal::CaptureStderr();
  // The actuator command is refused silently and fails the batch, but the manual-enable 0 after it
  // still takes effect.
  EXPECT_FALSE(mail({str("uMotion_control_cmd", R"({"thrust":80,"rudder":5,"elevator":5})"),
                     num("uManual_enable_cmd", 0)}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(image().manual_mode) << "the later manual-enable 0 must be handled";
  EXPECT_EQ(image().drive_mode, 0xFF);
  EXPECT_EQ(image().thrust, 0) << "the refused actuator values never entered the image";
}

// JSON that does not parse, or parses to the wrong shape, fails its message with the parse
// message, changes nothing, and the next message of the batch is still handled.
TEST_F(HullLinkMail, MalformedCommandsAreRefusedAndTheBatchGoesOn) {
  // The very deep nesting must also end in the ordinary parse failure line.
  const std::string deep(100000, '[');
  const std::vector<std::string> common{"",   "not json", "[1,2]",     "\"text\"",
                                        "42", "null",     "{\"a\": 1", deep};
  struct Case {
    const char* key;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases{
      {"uManual_drive_cmd",
       {R"({"Thrust": "x"})", R"({"Thrust": 1e20})", R"({"Thrust": -3e9})", R"({"Thrust": true})",
        R"({"Thrust": [1]})", R"({"Thrust": {}})", R"({"Heading": "north"})",
        R"({"Heading": 1e400})"}},
      {"uMotion_control_cmd",
       {R"({"thrust": "x"})", R"({"rudder": 1e20})", R"({"elevator": false})",
        R"({"thrust": 1, "rudder": [2]})"}},
      {"uMission_origin_cmd",
       {R"({"lat": "x"})", R"({"lon": {}})", R"({"alt": true})", R"({"task": 5})",
        R"({"lat": 91, "lon": 0})", R"({"lat": -90.001, "lon": 0})", R"({"lat": 0, "lon": 180.5})",
        R"({"lat": 0, "lon": -181})", R"({"lat": 1e300, "lon": 0})",
        R"({"lat": 0, "lon": 0, "alt": 1e39})"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts = common;
    texts.insert(texts.end(), c.texts.begin(), c.texts.end());
    const bool manual = std::string(c.key) == "uManual_drive_cmd";
    for (const std::string& text : texts) {
      // Puts manual mode on only for manual drives, so each key reaches its parser: in automatic
      // mode a manual drive is not parsed, and in manual mode an actuator command is refused.
      // Depth is reset to 0 so that reading 3 afterwards proves the next message ran.
      mail({num("uManual_enable_cmd", manual ? 1 : 0), num("NAV_DEPTH", 0)});
      const std::vector<uint8_t> before = frameBytes();
      const EstimatedState stateBefore = state();
      testing::internal::CaptureStderr();
      EXPECT_FALSE(mail({str(c.key, text), num("NAV_DEPTH", 3)}));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), kParseFailure)
          << c.key << " " << text.substr(0, 60);
      EXPECT_EQ(frameBytes(), before) << c.key << " " << text.substr(0, 60);
      EXPECT_EQ(state().referenceLat, stateBefore.referenceLat);
      EXPECT_EQ(state().referenceLon, stateBefore.referenceLon);
      EXPECT_EQ(state().depth, 3) << "the rest of the batch is handled";
    }
  }
}

TEST_F(HullLinkMail, SeveralFailuresInOneBatchEachPrintOnce) {
  enableManual();
  testing::internal::CaptureStderr();
  // The two malformed messages print one line each, and the last message still sets thrust 40.
  EXPECT_FALSE(mail({str("uManual_drive_cmd", "x"), str("uMission_origin_cmd", "{"),
                     str("uManual_drive_cmd", R"({"Thrust":40,"Heading":1})")}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kParseFailure) + kParseFailure);
  EXPECT_EQ(image().thrust, 40);
}

TEST_F(HullLinkMail, SerializeMessageWritesTheImageAndKeepsItsCrc) {
  // The frame built by the constructor has 21 bytes. Byte 18 equals the image's crc field, 0xD2.
  EXPECT_EQ(frameBytes(),
            (std::vector<uint8_t>{0xA2, 0xEB, 0x10, 0x00, 0x15, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD2, 0x2A, 0xEE}));
  EXPECT_EQ(image().crc, 0xD2);
  enableManual();
  mail({str("uManual_drive_cmd", R"({"Thrust": -30, "Heading": -90})")});
  // Byte 5 is drive mode 2 and byte 6 is thrust 0x9E. Bytes 7 and 8 read as little-endian 0x0A8C,
  // which is 2700, the yaw. The crc byte becomes 0x31.
  EXPECT_EQ(frameBytes(),
            (std::vector<uint8_t>{0xA2, 0xEB, 0x10, 0x00, 0x15, 0x02, 0x9E, 0x8C, 0x0A, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x31, 0x2A, 0xEE}));
}

TEST_F(HullLinkMail, ParseMessageNeedsAWholeTelemetryFrame) {
  mail({num("Fault_Battery", 9)});
  std::vector<uint8_t> frame(kTelemetryFrameSize, 0);
  // Bytes 22 to 24 hold 0x0F4240 in little-endian order, which is 1000000, the longitude expected
  // after decoding.
  frame[22] = 0x40;
  frame[23] = 0x42;
  frame[24] = 0x0F;
  // A length of 58, a negative length or a null buffer returns -1 and decodes nothing, so the
  // battery fault stays 9.
  EXPECT_EQ(app->parseMessage(frame.data(), 58), -1);
  EXPECT_EQ(app->parseMessage(frame.data(), -5), -1);
  EXPECT_EQ(app->parseMessage(nullptr, 100), -1);
  EXPECT_EQ(app->embeddedInfoSnapshot().lon, 0);
  EXPECT_EQ(app->embeddedInfoSnapshot().fault_battery, 9) << "nothing decoded";
  // A 59-byte frame is decoded in full. Its zero battery byte overwrites the 9.
  EXPECT_EQ(app->parseMessage(frame.data(), 59), 0);
  EXPECT_EQ(app->embeddedInfoSnapshot().lon, 1000000);
  EXPECT_EQ(app->embeddedInfoSnapshot().fault_battery, 0);
}

}  // namespace
