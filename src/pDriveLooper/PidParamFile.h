// The PID parameter file: a JSON document (comments allowed) with the gains and bounds of the
// four PIDs, the three loop enables and, optionally, the thrust dead zone and a fixed thrust.
//
//   { "speed": BLOCK, "heading": BLOCK, "pitch": BLOCK, "depth": BLOCK,
//     "speedCol": true, "HeadingCol": true, "depthCol": true,
//     "dead_zone": 5, "const_thrust": 0 }
//   BLOCK = { "Kp": n, "Ki": n, "Kd": n, "LimitDelta": n, "MaxOut": n, "MinOut": n }
//
// Reading never throws and never half-fills: the result is either a whole parameter set (code
// 0) or a code and an error text, with the output untouched.
#pragma once

#include <json/json.h>

#include <optional>
#include <string>

namespace drivelooper {

// Result codes of a load, in the order the checks run.
enum PidParamResult : int {
  kPidParamsLoaded = 0,
  kPidParamsUnreadable = 1,    // no file, unreadable, not whole JSON, or an empty document
  kPidParamsRootMember = 2,    // a root member missing or of the wrong type
  kPidParamsSpeedBlock = 3,    // "speed" block incomplete or invalid
  kPidParamsHeadingBlock = 4,  // "heading"
  kPidParamsPitchBlock = 5,    // "pitch"
  kPidParamsDepthBlock = 6,    // "depth"
};

// One block: finite numbers, limit_delta not negative, min_out not above max_out.
struct PidGains {
  double kp = 0;
  double ki = 0;
  double kd = 0;
  double limit_delta = 0;
  double max_out = 0;
  double min_out = 0;
};

struct PidParams {
  PidGains speed;
  PidGains heading;
  PidGains pitch;
  PidGains depth;
  bool speed_control = true;           // "speedCol"
  bool heading_control = true;         // "HeadingCol"
  bool depth_control = true;           // "depthCol"
  std::optional<double> dead_zone;     // absent: the value in force stays
  std::optional<double> const_thrust;  // absent: the value in force stays
  // The four blocks as read, for the controller report.
  Json::Value speed_block;
  Json::Value heading_block;
  Json::Value pitch_block;
  Json::Value depth_block;
};

// Reads the file at `path` (an empty path is unreadable).
int loadPidParamFile(const std::string& path, PidParams& params, std::string& error);
// Parses a whole document text, then reads it as below.
int parsePidParams(const std::string& text, PidParams& params, std::string& error);
// Reads a parsed document. A member counts as missing when absent, null, an empty object or
// an empty array; numbers are JSON numbers (not booleans or texts), enables booleans or numbers.
int readPidParams(const Json::Value& root, PidParams& params, std::string& error);

}  // namespace drivelooper
