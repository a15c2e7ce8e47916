// Arbitrary bus texts as the records the data logger converts: the first byte picks the
// variable, and whether the rest is taken as it is or built into a JSON object of members the
// converters read. Nothing may throw or crash, and every line posted must keep its shape.
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzJson.h"
#include "LogVault.h"
#include "moos/AppHarness.h"

namespace {

struct Target {
  Target() {
    // Logging off: the converters and the entries run, no file grows.
    harness = std::make_unique<MOOS::AppHarness>(app, "pLogVault", "LogEnable = false\n");
    harness->StartUp();
  }
  LogVault app;
  std::unique_ptr<MOOS::AppHarness> harness;
};

const char* const kVariables[] = {"uDevice_monitor_fb",    "uMission_task_fb",  "uAWD_errorMsg1_fb",
                                  "uAWD_errorMsg2_fb",     "uAWD_errorMsg3_fb", "DESIRED_HEADING",
                                  "uClient_plandbSet_log", "uAWD_errorMsg_log"};

// Members the converters read, and values that reach the readings and the fault-list walk.
std::string objectText(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"driveMode", "rpm",        "currentLon", "height",
                                       "state",     "taskName",   "errorCode",  "FaultLevel",
                                       "FaultMsgs", "batteryTemp"};
  static const char* const kValues[] = {
      "3",
      "-1",
      "2147483648",
      "-2147483649",
      "4294967296",
      "1e39",
      "0.5",
      "\"T,1\"",
      "null",
      "true",
      "[]",
      "{}",
      "[1, \"x\"]",
      "\"x\"",
      "-0.0",
      "1e-320",
      "18446744073709551615",
      R"({"f": {"FaultID": [1, 2], "FirstRecvTime": 0.1, "Source": "AUV"}})",
      R"({"f": {"FaultID": 7}})",
      R"({"f": 1, "g": {"FaultID": []}})",
      R"({"b": {"FaultID": [-1e10]}, "a": {"FaultID": [], "Source": [1]}})",
      R"([{"FaultID": []}])"};
  return fuzzsupport::objectFromBytes(data, size, kNames, kValues);
}

size_t countOf(const std::string& text, char wanted) {
  size_t count = 0;
  for (char c : text) count += c == wanted ? 1 : 0;
  return count;
}

// The shapes no input may break: lines without line breaks (fault texts: one per fault), the
// vehicle-data line with its 29 fields, the set-point line with its four.
void checkPosting(const CMOOSMsg& posted) {
  const std::string& key = posted.GetKey();
  const std::string& text = posted.GetString();
  if (!posted.IsString() || text.empty()) std::abort();
  if (key == "uMotion_pose_log" && (countOf(text, ',') != 28 || countOf(text, '\n') != 0))
    std::abort();
  if (key == "uMotion_desired_log" && countOf(text, ',') != 3) std::abort();
  if (key == "uMission_task_log" && countOf(text, '\n') != 0) std::abort();
  if (key == "uAWD_errorMsg_log" && text.back() == '\n') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;  // one application for the whole run, as in the program
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const std::string text = (selector & 0x10)
                               ? objectText(data + 1, size - 1)
                               : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* variable = kVariables[selector & 7];
  MOOSMSG_LIST batch;
  if (selector & 0x20) batch.push_back(MOOS::AppHarness::Num("DESIRED_SPEED", size));
  batch.push_back(MOOS::AppHarness::Str(variable, text));
  target.harness->Mail(batch);
  for (const CMOOSMsg& posted : target.harness->TakePostings()) checkPosting(posted);
  target.harness->ClearPostings();
  // An entry of a listed variable is its text, line breaks blanked for client commands, and a
  // blank.
  const std::string& entry = target.app.lastEntry();
  if (std::string(variable) == "uAWD_errorMsg_log" && entry != text + " ") std::abort();
  if (std::string(variable) == "uClient_plandbSet_log" &&
      (entry.size() != text.size() + 1 || entry.find_first_of("\r\n") != std::string::npos))
    std::abort();
  return 0;
}
