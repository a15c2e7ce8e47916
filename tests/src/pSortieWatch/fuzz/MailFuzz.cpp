// Arbitrary mail and steps for a fresh clerk with a small plan store. The input is a list of
// events, two bytes each: the first picks the variable (or a step, or a renewed connection),
// the second its value from a table of telling texts; a variable picked with the high bit set
// takes the rest of the input as its text instead. Nothing may throw or crash, the status is
// always one of the five, and every feedback record is a JSON object with the four members.
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "JsonText.h"
#include "SortieClerk.h"
#include "moos/AppHarness.h"

namespace {

// A small plan store: a point and a track, a lone vertex, an empty task and a bad one.
const char* const kStore = R"({"p1": {"taskName": "p1", "points": [
    {"name": "a", "north": 1, "east": 2, "depth": 1, "speed": 1, "type": "point"},
    {"name": "b", "north": 3, "east": 4, "depth": 1, "speed": 1, "type": "track"},
    {"name": "c", "north": 5, "east": 6, "depth": 1, "speed": 1, "type": "track"}]},
  "t1": {"taskName": "t1", "points": [
    {"name": "x", "north": 1, "east": 2, "depth": 1, "speed": 1, "type": "track"}]},
  "empty": {"taskName": "empty", "points": []},
  "bad": {"taskName": "bad", "points": [{"type": "line"}]}})";

const char* const kVariables[] = {
    "END_WayPoint",      "CurrentPointComplete", "SendSaftRules",      "TaskFault",
    "ClearFalut",        "uMission_action_cmd",  "uManual_enable_cmd", "uAWD_errorMsg2_fb",
    "uAWD_errorMsg3_fb", "APPCAST_REQ"};
constexpr size_t kVariableCount = sizeof kVariables / sizeof kVariables[0];
const char* const kValues[] = {
    "true",
    "false",
    "TRUE",
    "DepthOut",
    "RegionOut",
    "TimeOut",
    "AltitudeOut",
    "SonarOut",
    R"({"action":"start","taskName":"p1"})",
    R"({"action":"start","taskName":"t1"})",
    R"({"action":"start","taskName":"empty"})",
    R"({"action":"start","taskName":"bad"})",
    R"({"action":"start","taskName":"nope"})",
    R"({"action":"start","taskName":["p1"]})",
    R"({"action":"stop"})",
    R"({"action":{}})",
    R"({"FaultLevel": 2})",
    R"({"FaultLevel": 0})",
    R"({"FaultLevel": true})",
    R"({"FaultLevel": "3"})",
    R"({"FaultLevel": 1e300})",
    R"([1, 2])",
    "",
    "{",
    "app=pSortieWatch",
};
constexpr size_t kValueCount = sizeof kValues / sizeof kValues[0];
constexpr size_t kMaxEvents = 512;

void checkFeedback(MOOS::AppHarness& harness) {
  for (const CMOOSMsg& msg : harness.TakePostings()) {
    if (msg.GetKey() != "uMission_task_fb") continue;
    Json::Value record;
    if (!jsontext::parseJsonObject(msg.GetString(), record) || record.size() != 4 ||
        !record["destName"].isString() || !record["errorCode"].isInt() ||
        !record["state"].isInt() || !record["taskName"].isString())
      std::abort();
  }
  harness.ClearPostings();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzScratch scratch("sortie-mail-fuzz", kStore);
  SortieClerk app;
  MOOS::AppHarness harness(app, "pSortieWatch", scratch.mission());
  harness.Connect();
  harness.StartUp();
  size_t events = 0;
  for (size_t at = 0; at + 1 < size && events < kMaxEvents; at += 2, ++events) {
    const uint8_t pick = data[at];
    const uint8_t value = data[at + 1];
    const size_t choice = (pick & 0x7F) % (kVariableCount + 3);
    if (choice == kVariableCount) {
      harness.Step();
    } else if (choice == kVariableCount + 1) {
      harness.Connect();
    } else if (choice == kVariableCount + 2) {
      harness.Mail({MOOS::AppHarness::Num("uManual_enable_cmd", value % 3)});
    } else if ((pick & 0x80) != 0) {
      const std::string rest(reinterpret_cast<const char*>(data + at + 1), size - at - 1);
      harness.Mail({MOOS::AppHarness::Str(kVariables[choice], rest)});
      at = size;
    } else {
      harness.Mail({MOOS::AppHarness::Str(kVariables[choice], kValues[value % kValueCount])});
    }
    const SortieClerk::Status state = app.status();
    if (state != SortieClerk::FAULT && state != SortieClerk::UNRUN &&
        state != SortieClerk::MANUAL && state != SortieClerk::RUN && state != SortieClerk::CONFIG)
      std::abort();
    checkFeedback(harness);
  }
  harness.Step();
  checkFeedback(harness);
  return 0;
}
