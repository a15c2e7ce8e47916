// Arbitrary texts as the board link's JSON commands: the first byte picks the variable (and
// sometimes toggles manual mode), the rest is the text. Nothing may throw or crash, and the
// command image and the origin must stay within their ranges.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzJson.h"
#include "HullLink.h"
#include "moos/AppHarness.h"

namespace {

struct Target {
  Target() {
    folder =
        std::filesystem::temp_directory_path() / ("hull-link-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    harness = std::make_unique<MOOS::AppHarness>(
        app, "pHullLink", "llaOriginPath = " + (folder / "origin.json").string() + "\n");
    harness->StartUp();
  }
  ~Target() {
    harness.reset();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  HullLink app;
  std::unique_ptr<MOOS::AppHarness> harness;
};

// The command members, with values at and beyond their limits and of the wrong types.
std::string objectText(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"Thrust", "Heading", "thrust", "rudder", "elevator",
                                       "lon",    "lat",     "alt",    "task",   "mode"};
  static const char* const kValues[] = {
      "-30",  "100",   "101",  "-101",      "1e20",        "-1e300",     "0.5",      "-0.00001",
      "180",  "-180",  "200",  "91",        "-181",        "90",         "\"x\"",    "true",
      "null", "[]",    "{}",   "[1]",       "-2147483649", "2147483647", "45",       "-45",
      "0",    "-0.05", "1e39", "359.99999", "\"T\"",       "-90.000001", "180.0001", "2.5"};
  return fuzzsupport::objectFromBytes(data, size, kNames, kValues);
}

bool withinSignMagnitude(uint8_t byte, int limit) {
  return (byte & 0x7F) <= limit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;  // one application for the whole run, as in the program
  if (size == 0) return 0;
  static const char* const kVariables[] = {"uManual_drive_cmd", "uMotion_control_cmd",
                                           "uMission_origin_cmd", "uManual_drive_cmd"};
  const uint8_t selector = data[0];
  const std::string text = (selector & 0x20)
                               ? objectText(data + 1, size - 1)
                               : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  MOOSMSG_LIST batch;
  if (selector & 0x10) batch.push_back(MOOS::AppHarness::Num("uManual_enable_cmd", selector & 1));
  batch.push_back(MOOS::AppHarness::Str(kVariables[selector & 3], text));
  // Sometimes the wrong kind: a number on the JSON variable, a text on a numeric one.
  if (selector & 0x40) {
    batch.push_back(MOOS::AppHarness::Num(kVariables[selector & 3], static_cast<double>(size)));
    batch.push_back(MOOS::AppHarness::Str("uManual_enable_cmd", text));
  }
  target.harness->Mail(batch);
  target.harness->ClearPostings();

  const AUVExecuteCommand& image = target.app.commandImage();
  const EstimatedState state = target.app.estimatedStateSnapshot();
  if (image.yaw > 3599 || !withinSignMagnitude(image.thrust, 100) ||
      !withinSignMagnitude(image.helm_top_angle, 30) ||
      !withinSignMagnitude(image.helm_left_angle, 30) ||
      image.helm_top_angle != image.helm_bottom_angle ||
      image.helm_left_angle != image.helm_right_angle || !(std::fabs(state.referenceLat) <= 90) ||
      !(std::fabs(state.referenceLon) <= 180) || !std::isfinite(state.referenceAltitude))
    std::abort();
  return 0;
}
