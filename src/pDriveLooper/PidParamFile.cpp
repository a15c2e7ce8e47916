/*
 * Loads the PID parameter file in stages. loadPidParamFile reads the file into text,
 * parsePidParams turns the text into a JSON tree, and readPidParams checks the root, then the four
 * blocks, then the enables and optional numbers, stopping at the first failure. Everything is read
 * into a local PidParams and moved into the caller's only at the end. A failure therefore leaves
 * the output untouched, and its result code names the stage that failed.
 */
#include "PidParamFile.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "JsonReadings.h"
#include "JsonText.h"

namespace drivelooper {

namespace {

// These are checked before any block is read, so a missing block yields code 2 rather than its own
// block code.
const char* const kRequiredMembers[] = {"speed",    "heading",  "pitch",     "depth",
                                        "speedCol", "depthCol", "HeadingCol"};

bool isMissing(const Json::Value& value) {
  // Json::Value::empty is true for null, an empty object and an empty array, so {} counts as
  // missing just as an absent member does.
  return value.empty();
}

// One number of a block; false with the error text when it is missing or not a finite number.
bool readBlockNumber(const Json::Value& block, const char* block_name, const char* name,
                     double& out, std::string& error) {
  const Json::Value& value = jsontext::memberOf(block, name);
  if (isMissing(value)) {
    error = std::string("\"") + block_name + "\" block: \"" + name + "\" missing";
    return false;
  }
  if (!jsontext::readFiniteNumber(value, out)) {
    error = std::string("\"") + block_name + "\" block: \"" + name + "\" is not a finite number";
    return false;
  }
  return true;
}

// The six numbers are read in a fixed order and the first failure's text is kept; the gains and
// the report copy are written only after every check passes.
bool readBlock(const Json::Value& root, const char* block_name, PidGains& gains, Json::Value& copy,
               std::string& error) {
  const Json::Value& block = jsontext::memberOf(root, block_name);
  if (!block.isObject()) {
    error = std::string("\"") + block_name + "\" is not an object";
    return false;
  }
  PidGains read;
  if (!readBlockNumber(block, block_name, "Kp", read.kp, error) ||
      !readBlockNumber(block, block_name, "Ki", read.ki, error) ||
      !readBlockNumber(block, block_name, "Kd", read.kd, error) ||
      !readBlockNumber(block, block_name, "LimitDelta", read.limit_delta, error) ||
      !readBlockNumber(block, block_name, "MaxOut", read.max_out, error) ||
      !readBlockNumber(block, block_name, "MinOut", read.min_out, error))
    return false;
  // A zero LimitDelta passes, which holds every step's change, and so the output, where it is.
  if (read.limit_delta < 0) {
    error = std::string("\"") + block_name + "\" block: \"LimitDelta\" is negative";
    return false;
  }
  if (read.min_out > read.max_out) {
    error = std::string("\"") + block_name + "\" block: \"MinOut\" is above \"MaxOut\"";
    return false;
  }
  gains = read;
  copy = block;
  return true;
}

// A boolean maps directly and a number is true when not zero, so 0.5 enables the loop; a text such
// as "true" is an error.
bool readEnable(const Json::Value& root, const char* name, bool& out, std::string& error) {
  const Json::Value& value = jsontext::memberOf(root, name);
  if (value.isBool()) {
    out = value.asBool();
    return true;
  }
  double number = 0;
  if (jsontext::readFiniteNumber(value, number)) {
    out = number != 0;
    return true;
  }
  error = std::string("\"") + name + "\" is neither a boolean nor a number";
  return false;
}

bool readOptionalNumber(const Json::Value& root, const char* name, std::optional<double>& out,
                        std::string& error) {
  const Json::Value& value = jsontext::memberOf(root, name);
  // An absent or empty member leaves out unset, so applyParams keeps the value in force.
  if (isMissing(value)) return true;
  double number = 0;
  if (!jsontext::readFiniteNumber(value, number)) {
    error = std::string("\"") + name + "\" is not a finite number";
    return false;
  }
  out = number;
  return true;
}

}  // namespace

int readPidParams(const Json::Value& root, PidParams& params, std::string& error) {
  if (isMissing(root)) {
    error = "empty document";
    return kPidParamsUnreadable;
  }
  if (!root.isObject()) {
    error = "the document is not a JSON object";
    return kPidParamsRootMember;
  }
  for (const char* name : kRequiredMembers) {
    if (isMissing(jsontext::memberOf(root, name))) {
      error = std::string("required member \"") + name + "\" missing";
      return kPidParamsRootMember;
    }
  }
  // The blocks are read in the order of their result codes, so when both "speed" and "depth" are
  // invalid the result is 3.
  PidParams read;
  if (!readBlock(root, "speed", read.speed, read.speed_block, error)) return kPidParamsSpeedBlock;
  if (!readBlock(root, "heading", read.heading, read.heading_block, error))
    return kPidParamsHeadingBlock;
  if (!readBlock(root, "pitch", read.pitch, read.pitch_block, error)) return kPidParamsPitchBlock;
  if (!readBlock(root, "depth", read.depth, read.depth_block, error)) return kPidParamsDepthBlock;
  if (!readEnable(root, "speedCol", read.speed_control, error) ||
      !readEnable(root, "depthCol", read.depth_control, error) ||
      !readEnable(root, "HeadingCol", read.heading_control, error) ||
      !readOptionalNumber(root, "dead_zone", read.dead_zone, error) ||
      !readOptionalNumber(root, "const_thrust", read.const_thrust, error))
    return kPidParamsRootMember;
  params = std::move(read);
  // Clearing the error on success drops any text left over from an earlier failed load, since
  // pidControl reuses one error string.
  error.clear();
  return kPidParamsLoaded;
}

int parsePidParams(const std::string& text, PidParams& params, std::string& error) {
  Json::Value root;
  std::string messages;
  if (!jsontext::parseWholeJson(text, root, &messages)) {
    // An empty message list falls back to a generic text, so the error is never blank.
    error = messages.empty() ? "not a JSON document" : messages;
    return kPidParamsUnreadable;
  }
  return readPidParams(root, params, error);
}

int loadPidParamFile(const std::string& path, PidParams& params, std::string& error) {
  if (path.empty()) {
    error = "no parameter file named";
    return kPidParamsUnreadable;
  }
  // Binary mode hands the parser the file's bytes unchanged.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return kPidParamsUnreadable;
  }
  std::ostringstream text;
  text << file.rdbuf();
  // bad() reports a read failure; an empty file passes here and is left to the parser.
  if (file.bad()) {
    error = "cannot read " + path;
    return kPidParamsUnreadable;
  }
  return parsePidParams(text.str(), params, error);
}

}  // namespace drivelooper
