/*
 * Builds PID parameter documents, writes them to a scratch file and gives DriveLooperFixture its
 * start-up, mail and result readers. start turns a document into text, and startWithText writes
 * that text into param_file before starting the application with a mission block that names the
 * file. commandsSince, lastNumber and keysOf read the harness postings. hasRunWarning and
 * hasConfigWarning search the application's warnings for a substring.
 */
#include "DriveTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "JsonText.h"
#include "ProcessSupport.h"

namespace drivetest {

void setBlock(Json::Value& params, const char* block, double kp, double ki, double kd,
              double limit_delta, double max_out, double min_out) {
  // Indexing the object creates the block when it is absent; members of the block other than these
  // six are kept.
  Json::Value& entry = params[block];
  entry["Kp"] = kp;
  entry["Ki"] = ki;
  entry["Kd"] = kd;
  entry["LimitDelta"] = limit_delta;
  entry["MaxOut"] = max_out;
  entry["MinOut"] = min_out;
}

Json::Value unitGainParams() {
  Json::Value params(Json::objectValue);
  // With Kp 1 and Ki and Kd 0, an error of 30 degrees should give an output of 30, well inside the
  // 1000 bounds.
  for (const char* block : {"speed", "heading", "pitch", "depth"})
    setBlock(params, block, 1, 0, 0, 1000, 1000, -1000);
  params["speedCol"] = true;
  params["HeadingCol"] = true;
  params["depthCol"] = true;
  params["dead_zone"] = 0;
  params["const_thrust"] = 0;
  return params;
}

// m_path is built from m_folder, which works only because m_folder is declared first and so is
// initialised first.
ParamFile::ParamFile() : m_folder(testsupport::MakeTempDir()), m_path(m_folder + "/pid.json") {}

ParamFile::~ParamFile() {
  // The empty check keeps remove_all from running on an empty path.
  if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
}

void ParamFile::write(const Json::Value& params) const {
  writeText(jsontext::writeJsonText(params));
}

void ParamFile::writeText(const std::string& text) const {
  // trunc drops any earlier text. Binary mode writes the text byte for byte, so malformed or oddly
  // terminated files reach the loader as given. A failed open is not reported.
  std::ofstream(m_path, std::ios::binary | std::ios::trunc) << text;
}

MOOSMSG_LIST inputMail(const Inputs& inputs) {
  using MOOS::AppHarness;
  return {AppHarness::Num("NAV_HEADING", inputs.nav_heading),
          AppHarness::Num("NAV_SPEED", inputs.nav_speed),
          AppHarness::Num("NAV_DEPTH", inputs.nav_depth),
          AppHarness::Num("NAV_PITCH", inputs.nav_pitch),
          AppHarness::Num("DESIRED_HEADING", inputs.desired_heading),
          AppHarness::Num("DESIRED_SPEED", inputs.desired_speed),
          AppHarness::Num("DESIRED_DEPTH", inputs.desired_depth)};
}

std::vector<std::string> keysOf(const std::vector<CMOOSMsg>& postings) {
  std::vector<std::string> keys;
  for (const CMOOSMsg& posting : postings)
    if (posting.GetKey() != "APPCAST") keys.push_back(posting.GetKey());
  return keys;
}

std::string DriveLooperFixture::mission(const std::string& lines) const {
  // The lines are inserted verbatim, so each needs its own "\n". The default "AppTick = 10\n"
  // gives "ProcessConfig = pDriveLoop\n{\n  config_file = <path>\nAppTick = 10\n}\n".
  return "ProcessConfig = pDriveLoop\n{\n  config_file = " + param_file.path() + "\n" + lines +
         "}\n";
}

bool DriveLooperFixture::start(const Json::Value& parameters, const std::string& lines) {
  return startWithText(jsontext::writeJsonText(parameters), lines);
}

bool DriveLooperFixture::startWithText(const std::string& params_text, const std::string& lines) {
  // The file is written before startApp, so the application reads the new text during its
  // start-up.
  param_file.writeText(params_text);
  return startApp("pDriveLoop", mission(lines));
}

void DriveLooperFixture::release(const Inputs& inputs) {
  MOOSMSG_LIST batch{str("MOOS_MANUAL_OVERRIDE", "false")};
  // splice moves the input messages after the override message, so the release and the seven
  // inputs arrive in a single mail.
  batch.splice(batch.end(), inputMail(inputs));
  mail(std::move(batch));
}

std::vector<Json::Value> DriveLooperFixture::commandsSince(size_t from) const {
  std::vector<Json::Value> commands;
  // from indexes the whole posting list, so passing the size taken before an action yields only
  // the commands posted after it.
  const std::vector<CMOOSMsg> postings = harness->Postings();
  for (size_t i = from; i < postings.size(); ++i) {
    if (postings[i].GetKey() != "uMotion_control_cmd") continue;
    Json::Value record;
    EXPECT_TRUE(jsontext::parseJsonObject(postings[i].GetString(), record))
        << postings[i].GetString();
    // A text that does not parse fails the test but is still appended, as an empty record, so
    // counts stay aligned with the postings.
    commands.push_back(record);
  }
  return commands;
}

double DriveLooperFixture::lastNumber(const std::string& key) const {
  const std::vector<CMOOSMsg> postings = harness->PostingsOf(key);
  EXPECT_FALSE(postings.empty()) << "nothing posted on " << key;
  // NaN makes any later comparison with an expected number fail as well.
  return postings.empty() ? std::nan("") : postings.back().GetDouble();
}

bool DriveLooperFixture::hasRunWarning(const std::string& part) const {
  for (const auto& warning : app->getRunWarnings())
    if (warning.text.find(part) != std::string::npos) return true;
  return false;
}

bool DriveLooperFixture::hasConfigWarning(const std::string& part) const {
  for (const std::string& warning : app->getConfigWarnings())
    if (warning.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace drivetest
