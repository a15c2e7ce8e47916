// Shared pieces of the motion-control tests: PID parameter documents and files, and
// DriveLooper under the in-process harness on a fake clock.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "DriveLooper.h"

namespace drivetest {

// A parameter document with every loop on and each PID a plain proportional controller of gain
// 1 with wide bounds (so an output equals its error), no dead zone and no fixed thrust.
Json::Value unitGainParams();
// Sets one block's six members.
void setBlock(Json::Value& params, const char* block, double kp, double ki, double kd,
              double limit_delta, double max_out, double min_out);

// A scratch folder holding one parameter file; removed with the object.
class ParamFile {
 public:
  ParamFile();
  ~ParamFile();
  ParamFile(const ParamFile&) = delete;
  ParamFile& operator=(const ParamFile&) = delete;
  const std::string& path() const { return m_path; }
  // Replaces the file's text (a document or any text).
  void write(const Json::Value& params) const;
  void writeText(const std::string& text) const;

 private:
  std::string m_folder;
  std::string m_path;
};

// The seven inputs, as the navigation and the helm post them.
struct Inputs {
  double nav_heading = 0;
  double nav_speed = 0;
  double nav_depth = 0;
  double nav_pitch = 0;
  double desired_heading = 0;
  double desired_speed = 0;
  double desired_depth = 0;
};
// One message per input, time-stamped now.
MOOSMSG_LIST inputMail(const Inputs& inputs);

// The keys of the postings, leaving out the status report.
std::vector<std::string> keysOf(const std::vector<CMOOSMsg>& postings);

// DriveLooper under the in-process harness on a fake clock (testsupport::AppFixture), with its
// parameter file.
class DriveLooperFixture : public testsupport::AppFixture<DriveLooper> {
 protected:
  // The program's block with config_file and the given lines.
  std::string mission(const std::string& lines) const;
  // Writes the parameters and starts the application; the result of its start-up.
  bool start(const Json::Value& params = unitGainParams(),
             const std::string& lines = "AppTick = 10\ndelta_freqency = 20\n");
  bool startWithText(const std::string& params_text, const std::string& lines);
  // Releases control with fresh inputs in one batch.
  void release(const Inputs& inputs = Inputs{});
  // Advances the clock, then steps.
  void tick(double seconds = 0.1) { step(seconds); }

  // The actuator commands posted since `from` (an index into Postings()), parsed.
  std::vector<Json::Value> commandsSince(size_t from = 0) const;
  double lastNumber(const std::string& key) const;
  bool hasRunWarning(const std::string& part) const;
  bool hasConfigWarning(const std::string& part) const;

  ParamFile param_file;
};

}  // namespace drivetest
