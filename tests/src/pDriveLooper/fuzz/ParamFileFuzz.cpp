// The PID parameter file loader on any text, and on documents built from the input so that
// random bytes also reach the member, type and range checks. A load gives a code from 0 to 6;
// a loaded set is always finite, with bounds in order and no negative delta limit.
#include <cmath>
#include <cstdlib>
#include <string>

#include "PidParamFile.h"

namespace {

bool sound(const drivelooper::PidGains& gains) {
  for (double value :
       {gains.kp, gains.ki, gains.kd, gains.limit_delta, gains.max_out, gains.min_out})
    if (!std::isfinite(value)) return false;
  return gains.limit_delta >= 0 && gains.min_out <= gains.max_out;
}

void check(const std::string& text) {
  drivelooper::PidParams params;
  std::string error;
  const int code = drivelooper::parsePidParams(text, params, error);
  if (code < drivelooper::kPidParamsLoaded || code > drivelooper::kPidParamsDepthBlock)
    std::abort();
  if (code != drivelooper::kPidParamsLoaded) {
    if (error.empty()) std::abort();
    return;
  }
  if (!sound(params.speed) || !sound(params.heading) || !sound(params.pitch) ||
      !sound(params.depth))
    std::abort();
  if (params.dead_zone && !std::isfinite(*params.dead_zone)) std::abort();
  if (params.const_thrust && !std::isfinite(*params.const_thrust)) std::abort();
}

// A document from the bytes: each byte pair names a root member (or a block member) and picks
// its value, so whole blocks, wrong types and edge numbers all appear.
std::string documentText(const uint8_t* data, size_t size) {
  static const char* const kRoot[] = {"speed",        "heading",  "pitch",      "depth",
                                      "speedCol",     "depthCol", "HeadingCol", "dead_zone",
                                      "const_thrust", "Speed"};
  static const char* const kBlock[] = {"Kp", "Ki", "Kd", "LimitDelta", "MaxOut", "MinOut", "kp"};
  static const char* const kValues[] = {"0",
                                        "1",
                                        "-1",
                                        "2.5",
                                        "1e308",
                                        "-1e308",
                                        "1e400",
                                        "true",
                                        "false",
                                        "null",
                                        "\"1\"",
                                        "[]",
                                        "{}",
                                        "[1]",
                                        "{\"a\":1}",
                                        "100",
                                        "-100",
                                        "0.0001",
                                        "9007199254740993",
                                        "-0"};
  constexpr size_t kRootCount = sizeof kRoot / sizeof kRoot[0];
  constexpr size_t kBlockCount = sizeof kBlock / sizeof kBlock[0];
  constexpr size_t kValueCount = sizeof kValues / sizeof kValues[0];
  std::string text = "{";
  size_t i = 0;
  while (i + 1 < size) {
    if (text.size() > 1) text += ",";
    const size_t root = data[i] % kRootCount;
    text += std::string("\"") + kRoot[root] + "\":";
    if (root < 4 && (data[i] & 0x80) != 0) {
      // A block: the members named by the next bytes, up to the next byte with its top bit.
      text += "{";
      const size_t count = (data[i + 1] % 8);
      i += 2;
      for (size_t member = 0; member < count && i + 1 < size; ++member, i += 2) {
        if (member > 0) text += ",";
        text += std::string("\"") + kBlock[data[i] % kBlockCount] +
                "\":" + kValues[data[i + 1] % kValueCount];
      }
      text += "}";
    } else {
      text += kValues[data[i + 1] % kValueCount];
      i += 2;
    }
  }
  return text + "} // end";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check(std::string(reinterpret_cast<const char*>(data), size));
  check(documentText(data, size));
  return 0;
}
