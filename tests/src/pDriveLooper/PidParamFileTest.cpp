// The PID parameter file: what loads, the result code of each fault, and that a load which
// fails leaves the whole set in force.
#include "PidParamFile.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "DriveTestSupport.h"
#include "JsonText.h"
#include "pidControl.h"

namespace {

using drivetest::ParamFile;
using drivetest::setBlock;
using drivetest::unitGainParams;

// Serializes through jsontext::writeJsonText, so every case built as a Json::Value reaches
// parsePidParams as text, the same way a file would.
std::string textOf(const Json::Value& params) {
  return jsontext::writeJsonText(params);
}

// The text with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // A missing `from` fails the test here but the text comes back unchanged, so the case still runs
  // and its code shows what the unaltered document gives.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The unit-gain document changed by `change`.
template <typename Change>
std::string changed(Change change) {
  // Each case starts from the unit-gain document, so it differs from a valid set by the one change
  // it names.
  Json::Value params = unitGainParams();
  change(params);
  return textOf(params);
}

// The expected codes form bands: 0 loads, 1 is text that does not yield one usable JSON document,
// 2 is a fault at the top level (shape, flags, optional members), and 3 to 6 are faults inside the
// speed, heading, pitch and depth blocks.
TEST(PidParamFileTest, ResultCodeOfEachDocument) {
  struct Case {
    std::string what;
    std::string text;
    int code;
  };
  // The valid text that the truncated, trailing, doubled and replaced cases are cut from.
  const std::string good = textOf(unitGainParams());
  const std::vector<Case> cases{
      {"complete", good, 0},
      {"with comments",
       "// gains\n{ /* speed */ \"speed\": {\"Kp\": 1, \"Ki\": 0, \"Kd\": 0, \"LimitDelta\": 1,"
       " \"MaxOut\": 1, \"MinOut\": 0}, \"heading\": {\"Kp\": 1, \"Ki\": 0, \"Kd\": 0,"
       " \"LimitDelta\": 1, \"MaxOut\": 1, \"MinOut\": 0}, \"pitch\": {\"Kp\": 1, \"Ki\": 0,"
       " \"Kd\": 0, \"LimitDelta\": 1, \"MaxOut\": 1, \"MinOut\": 0}, \"depth\": {\"Kp\": 1,"
       " \"Ki\": 0, \"Kd\": 0, \"LimitDelta\": 1, \"MaxOut\": 1, \"MinOut\": 0},"
       " \"speedCol\": true, \"depthCol\": 1, \"HeadingCol\": false} // end\n",
       0},
      {"integers and reals", changed([](Json::Value& p) { p["speed"]["Kp"] = 3; }), 0},
      {"MinOut equal to MaxOut",
       changed([](Json::Value& p) { setBlock(p, "depth", 1, 0, 0, 0, 2, 2); }), 0},
      {"null optional members", changed([](Json::Value& p) { p["dead_zone"] = Json::nullValue; }),
       0},
      {"empty text", "", 1},
      {"not JSON", "gains", 1},
      {"cut short", good.substr(0, good.size() / 2), 1},
      {"trailing text", good + " x", 1},
      {"second document", good + good, 1},
      {"number beyond double", replaced(good, "\"dead_zone\" : 0", "\"dead_zone\" : 1e400"), 1},
      {"deep nesting", std::string(100000, '['), 1},
      {"empty object", "{}", 1},
      {"empty array", "[]", 1},
      {"a number", "5", 2},
      {"an array", "[1]", 2},
      {"no heading", changed([](Json::Value& p) { p.removeMember("heading"); }), 2},
      {"heading flag spelt otherwise", changed([](Json::Value& p) {
         // The table expects 2 here, so the flag's key is matched with its exact case.
         p.removeMember("HeadingCol");
         p["headingCol"] = true;
       }),
       2},
      {"empty speed block", changed([](Json::Value& p) { p["speed"] = Json::objectValue; }), 2},
      {"null flag", changed([](Json::Value& p) { p["speedCol"] = Json::nullValue; }), 2},
      {"flag as text", changed([](Json::Value& p) { p["speedCol"] = "yes"; }), 2},
      {"flag as object", changed([](Json::Value& p) {
         // A flag must be a plain value; an object in its place is a top-level fault.
         p["depthCol"] = Json::objectValue;
         p["depthCol"]["on"] = true;
       }),
       2},
      {"dead zone as text", changed([](Json::Value& p) { p["dead_zone"] = "5"; }), 2},
      {"fixed thrust as array", changed([](Json::Value& p) {
         p["const_thrust"] = Json::arrayValue;
         p["const_thrust"].append(1);
       }),
       2},
      {"speed block a number", changed([](Json::Value& p) { p["speed"] = 5; }), 3},
      {"speed block an array", changed([](Json::Value& p) {
         // A block that is not an object gets its own block's code, not the top-level 2.
         p["speed"] = Json::arrayValue;
         p["speed"].append(1);
       }),
       3},
      {"Kp null", changed([](Json::Value& p) { p["speed"]["Kp"] = Json::nullValue; }), 3},
      {"Kd absent", changed([](Json::Value& p) { p["speed"].removeMember("Kd"); }), 3},
      {"Kp as text", changed([](Json::Value& p) { p["speed"]["Kp"] = "1"; }), 3},
      {"Kp as boolean", changed([](Json::Value& p) { p["speed"]["Kp"] = true; }), 3},
      {"negative LimitDelta", changed([](Json::Value& p) { p["speed"]["LimitDelta"] = -1; }), 3},
      {"MinOut above MaxOut",
       changed([](Json::Value& p) { setBlock(p, "speed", 1, 0, 0, 1, 0, 1); }), 3},
      {"heading incomplete", changed([](Json::Value& p) { p["heading"].removeMember("Ki"); }), 4},
      {"pitch without MinOut", changed([](Json::Value& p) { p["pitch"].removeMember("MinOut"); }),
       5},
      {"depth MaxOut as text", changed([](Json::Value& p) { p["depth"]["MaxOut"] = "20"; }), 6},
      // The first faulty block decides.
      {"pitch and depth faulty", changed([](Json::Value& p) {
         // Both blocks are wrong, yet 5 is expected; the codes rise in the order speed, heading,
         // pitch, depth.
         p["pitch"]["Kp"] = "x";
         p["depth"]["Kp"] = "x";
       }),
       5},
  };
  // A fresh PidParams and error text per case, so no case sees what an earlier one left behind.
  for (const Case& c : cases) {
    drivelooper::PidParams params;
    std::string error;
    EXPECT_EQ(drivelooper::parsePidParams(c.text, params, error), c.code)
        << c.what << ": " << error;
    // The error text must be empty exactly when the code is 0, and must say something on every
    // failure.
    EXPECT_EQ(error.empty(), c.code == 0) << c.what << ": " << error;
  }
}

// readPidParams takes an already parsed value, so infinities and NaN, which JSON text cannot
// carry, can be placed in it directly.
TEST(PidParamFileTest, NumbersThatAreNotFiniteGiveTheirBlocksCode) {
  const double infinity = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* block;
    const char* member;
    double value;
    int code;
  };
  // A null block means the member sits at the top level, where any non-finite number gives 2, even
  // in an enable flag.
  const std::vector<Case> cases{
      {"speed", "Kp", infinity, 3},        {"heading", "MaxOut", infinity, 4},
      {"pitch", "MinOut", -infinity, 5},   {"depth", "Ki", nan, 6},
      {nullptr, "dead_zone", infinity, 2}, {nullptr, "const_thrust", nan, 2},
      {nullptr, "speedCol", nan, 2},
  };
  for (const Case& c : cases) {
    Json::Value root = unitGainParams();
    (c.block != nullptr ? root[c.block][c.member] : root[c.member]) = c.value;
    drivelooper::PidParams params;
    std::string error;
    EXPECT_EQ(drivelooper::readPidParams(root, params, error), c.code) << c.member << ": " << error;
  }
}

TEST(PidParamFileTest, ReadsEveryMember) {
  Json::Value root = unitGainParams();
  setBlock(root, "pitch", 0.5, 0.25, 2, 3, 30, -30);
  // Enable flags accept numbers as well as booleans: 0 reads as off and 2.5 as on.
  root["speedCol"] = 0;
  root["HeadingCol"] = 2.5;
  root["depthCol"] = false;
  root["dead_zone"] = 7;
  // With const_thrust absent the optional is left empty rather than given a default.
  root.removeMember("const_thrust");
  drivelooper::PidParams params;
  std::string error;
  ASSERT_EQ(drivelooper::parsePidParams(textOf(root), params, error), 0) << error;
  EXPECT_EQ(params.pitch.kp, 0.5);
  EXPECT_EQ(params.pitch.ki, 0.25);
  EXPECT_EQ(params.pitch.kd, 2);
  EXPECT_EQ(params.pitch.limit_delta, 3);
  EXPECT_EQ(params.pitch.max_out, 30);
  EXPECT_EQ(params.pitch.min_out, -30);
  EXPECT_FALSE(params.speed_control);
  EXPECT_TRUE(params.heading_control);
  EXPECT_FALSE(params.depth_control);
  EXPECT_EQ(params.dead_zone, 7);
  EXPECT_FALSE(params.const_thrust.has_value());
  // The pitch block is also kept exactly as it stood in the document.
  EXPECT_EQ(params.pitch_block, root["pitch"]);
}

// Failing to read the file gives 1, the same code as text that will not parse.
TEST(PidParamFileTest, FilesThatCannotBeRead) {
  drivelooper::PidParams params;
  std::string error;
  EXPECT_EQ(drivelooper::loadPidParamFile("", params, error), 1);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(drivelooper::loadPidParamFile("/nonexistent/pid.json", params, error), 1);
  // The message names the path that could not be opened.
  EXPECT_NE(error.find("/nonexistent/pid.json"), std::string::npos) << error;
  ParamFile file;
  // The file exists but holds cut-off JSON, so the fault comes from the parser.
  file.writeText("{\"speed\": ");
  EXPECT_EQ(drivelooper::loadPidParamFile(file.path(), params, error), 1);
  EXPECT_FALSE(error.empty());  // the reader's own text
}

// Drives loading through pidControl::setParam to check that a rejected file changes nothing, not
// even the blocks that were valid.
TEST(PidParamFileTest, FailedLoadLeavesTheWholeSetInForce) {
  ParamFile file;
  pidControl controller;
  Json::Value first = unitGainParams();
  setBlock(first, "speed", 2, 0.1, 0, 5, 100, 0);
  setBlock(first, "heading", 3, 0, 1, 5, 30, -30);
  first["dead_zone"] = 4;
  first["const_thrust"] = 20;
  file.write(first);
  ASSERT_EQ(controller.setParam(file.path()), 0);
  // Snapshot compared after the failed load to show the report is untouched too.
  const Json::Value report = controller.getReport();

  // Speed and heading are fine, pitch lacks MinOut, the enables and dead zone would change.
  Json::Value second = unitGainParams();
  second["pitch"].removeMember("MinOut");
  second["speedCol"] = false;
  second["dead_zone"] = 9;
  file.write(second);
  // The pitch block's code passes through setParam unchanged.
  EXPECT_EQ(controller.setParam(file.path()), 5);
  EXPECT_NE(controller.lastLoadError().find("MinOut"), std::string::npos);
  EXPECT_EQ(controller.speedPid().kp, 2);
  EXPECT_EQ(controller.headingPid().kp, 3);
  // Still the pitch gain from the first file, not any value from the rejected second.
  EXPECT_EQ(controller.pitchPid().kp, 1);
  EXPECT_TRUE(controller.hasSpdCtrl());
  EXPECT_EQ(controller.getDeadZone(), 4);
  // The whole report matches the snapshot, so the failed load changed nothing it shows.
  EXPECT_EQ(controller.getReport(), report);

  // A good file without the optional members keeps their values in force.
  Json::Value third = unitGainParams();
  setBlock(third, "speed", 6, 0, 0, 5, 100, 0);
  // With these members missing, the values from the first file must stay in force.
  third.removeMember("dead_zone");
  third.removeMember("const_thrust");
  file.write(third);
  EXPECT_EQ(controller.setParam(file.path()), 0);
  EXPECT_EQ(controller.speedPid().kp, 6);
  EXPECT_EQ(controller.getDeadZone(), 4);
  EXPECT_EQ(controller.getConstThrust(), 20);
  // The report echoes the loaded speed block as it was written.
  EXPECT_EQ(controller.getReport()["speed-param"], third["speed"]);
  EXPECT_EQ(controller.getReport()["dead_zone"].asDouble(), 4);
}

// A successful reload swaps gains but must not reset the controller's running state.
TEST(PidParamFileTest, LoadKeepsErrorHistoryAndOutput) {
  ParamFile file;
  pidControl controller;
  file.write(unitGainParams());
  ASSERT_EQ(controller.setParam(file.path()), 0);
  // Time, override state and a speed error of 1.5 are set so that step() leaves a nonzero output
  // and error history to compare.
  controller.updateTime(1000);
  controller.overrived("false");
  controller.setDesSpeed(2, 1000);
  controller.setCurSpeed(0.5, 1000);
  ASSERT_GE(controller.step(), 0);
  // Copied by value before the reload, so the comparison is against the old state.
  const pidInc before = controller.speedPid();
  Json::Value params = unitGainParams();
  params["speed"]["Kp"] = 4;
  file.write(params);
  ASSERT_EQ(controller.setParam(file.path()), 0);
  // Output and error history survive the reload while the gain takes the new value.
  EXPECT_EQ(controller.speedPid().output, before.output);
  EXPECT_EQ(controller.speedPid().error_1, before.error_1);
  EXPECT_EQ(controller.speedPid().kp, 4);
}

}  // namespace
