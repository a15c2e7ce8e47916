// Fuzz target: the ANTLER block reader on arbitrary lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "AntlerBlock.h"

// Splits the input at newlines, checks the plan that ReadAntlerBlock builds, and aborts on any
// breach so the fuzzer records the input. The plan must hold at most kMaxPrograms entries and a
// launch delay within 0..kMaxMsBetweenLaunches. Every program and alias in launch order must be
// one path component of 1 to 255 bytes with no slash, space, control byte or DEL, and must not be
// "." or "..".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  STRING_LIST lines;
  size_t begin = 0;
  // The <= lets a trailing newline, or empty input, still yield one last empty line, which becomes
  // a bare "Run = ".
  while (begin <= text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    // Most lines become Run lines, so that random input reaches the name checks.
    const std::string line = text.substr(begin, end - begin);
    // A line is kept raw only when its first byte is a multiple of 4; empty lines and all others
    // get the Run prefix.
    lines.push_back(line.empty() || line[0] % 4 != 0 ? "Run = " + line : line);
    begin = end + 1;
  }
  const antler::LaunchPlan plan = antler::ReadAntlerBlock(lines);
  if (plan.entries.size() > antler::kMaxPrograms) std::abort();
  if (plan.ms_between_launches < 0 || plan.ms_between_launches > antler::kMaxMsBetweenLaunches) {
    std::abort();
  }
  for (const antler::LaunchEntry& entry : antler::LaunchOrder(plan)) {
    for (const std::string& name : {entry.program, entry.alias}) {
      if (name.empty() || name.size() > 255 || name == "." || name == "..") std::abort();
      for (unsigned char c : name) {
        if (c == '/' || c <= ' ' || c == 0x7f) std::abort();
      }
    }
  }
  return 0;
}
