// Motion control's mail and steps from the input: each byte triple picks a variable, a value
// (numbers that are not finite, huge or ordinary; override texts in several cases; garbage)
// and a time offset, and every fourth message also advances the clock and steps. Nothing may
// crash, and every actuator command must be the four-integer record with mode 2.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "DriveLooper.h"
#include "JsonText.h"
#include "moos/AppHarness.h"

namespace {

const char* const kVariables[] = {
    "NAV_HEADING",         "NAV_SPEED",          "NAV_DEPTH",     "NAV_PITCH",
    "DESIRED_HEADING",     "DESIRED_SPEED",      "DESIRED_DEPTH", "MOOS_MANUAL_OVERRIDE",
    "MOOS_MANUAL_OVERIDE", "uMotion_config_cmd", "PID_VERBOSE",   "APPCAST_REQ"};
const char* const kTexts[] = {"false", "true", "FALSE", "True", "", "yes", "12.5", "{}"};
const double kNumbers[] = {0,
                           1.5,
                           -3,
                           359.9,
                           360,
                           -180,
                           1e300,
                           -1e300,
                           5e-324,
                           1e12,
                           10,
                           350,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           2147483648.0};
const double kOffsets[] = {0, 0.5, 1.99, 2.0, -2.0, 30, -1e9, 1e300};
const double kAdvances[] = {0.1, 0.1, 0.1, 0.5, 2.5, 0, 100};
// Messages taken from one input: enough for every path, short enough to stay fast.
constexpr size_t kMaxMessages = 64;

template <typename T, size_t N>
constexpr size_t count(const T (&)[N]) {
  return N;
}

// One application for the whole run, as the program lives: each input goes on from the state
// the last one left (its postings are checked and dropped).
struct Target {
  Target() {
    folder = std::filesystem::temp_directory_path() /
             ("drive-looper-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string params = (folder / "pid.json").string();
    std::ofstream(params) << R"({"speed": {"Kp": 8, "Ki": 0.5, "Kd": 0, "LimitDelta": 5,
      "MaxOut": 100, "MinOut": 0}, "heading": {"Kp": 1e10, "Ki": 0.02, "Kd": 5,
      "LimitDelta": 1e300, "MaxOut": 1e300, "MinOut": -1e300}, "pitch": {"Kp": 1, "Ki": 0.05,
      "Kd": 0, "LimitDelta": 5, "MaxOut": 30, "MinOut": -30}, "depth": {"Kp": 8, "Ki": 0.05,
      "Kd": 10, "LimitDelta": 2, "MaxOut": 20, "MinOut": -20}, "speedCol": true,
      "HeadingCol": true, "depthCol": true, "dead_zone": 5})";
    harness = std::make_unique<MOOS::AppHarness>(
        app, "pDriveLoop",
        "ProcessConfig = pDriveLoop\n{\n  AppTick = 10\n  delta_freqency = 20\n"
        "  config_file = " +
            params + "\n}\n");
    if (!harness->StartUp()) std::abort();
  }
  ~Target() {
    harness.reset();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  MOOS::FakeClock clock{1000};
  DriveLooper app;
  std::unique_ptr<MOOS::AppHarness> harness;
};

void checkCommand(const std::string& text) {
  Json::Value record;
  if (!jsontext::parseJsonObject(text, record) || record.size() != 4) std::abort();
  for (const char* member : {"thrust", "rudder", "elevator", "mode"})
    if (!record[member].isInt()) std::abort();
  if (record["mode"].asInt() != 2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;
  MOOS::AppHarness& harness = *target.harness;
  harness.ClearPostings();
  size = std::min(size, 3 * kMaxMessages);
  MOOSMSG_LIST batch;
  for (size_t i = 0; i + 2 < size; i += 3) {
    const std::string variable = kVariables[data[i] % count(kVariables)];
    const double time = MOOSTime() - kOffsets[data[i + 2] % count(kOffsets)];
    if (data[i] & 0x80)
      batch.push_back(MOOS::AppHarness::Str(variable, kTexts[data[i + 1] % count(kTexts)], time));
    else
      batch.push_back(
          MOOS::AppHarness::Num(variable, kNumbers[data[i + 1] % count(kNumbers)], time));
    if (i % 12 == 9) {
      harness.Mail(batch);
      batch.clear();
      target.clock.Advance(kAdvances[data[i + 1] % count(kAdvances)]);
      harness.Step();
    }
  }
  harness.Mail(batch);
  target.clock.Advance(0.1);
  harness.Step();
  for (const CMOOSMsg& posting : harness.Postings()) {
    if (posting.GetKey() == "uMotion_control_cmd") checkCommand(posting.GetString());
    if (posting.GetKey() == "uMotion_fault_fb") {
      const double code = posting.GetDouble();
      if (!(code == 0 || code == 1 || code == 2 || (code >= 11 && code <= 16))) std::abort();
    }
  }
  return 0;
}
