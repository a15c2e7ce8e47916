/*
 * Turns the lines of an ANTLER block into a LaunchPlan. Run lines are split into program and
 * alias, and both must pass as bare file names. MSBetweenLaunches is range-checked. Any other
 * line, or a failing one, is recorded in problems rather than ending the read. LaunchOrder then
 * moves the server entries ahead of the rest.
 */
#include "AntlerBlock.h"

#include <cstdlib>

#include "mbutil/MBUtils.h"

namespace antler {

namespace {

constexpr size_t kMaxNameLength = 255;

// A later fault overwrites an earlier one, so the reason given is the last one found: "a b/"
// reports the "/" rather than the blank.
bool IsBareName(const std::string& name, std::string* why) {
  const char* fault = nullptr;
  if (name.empty()) {
    fault = "empty name";
  } else if (name.size() > kMaxNameLength) {
    fault = "name longer than 255 bytes";
  } else if (name == "." || name == "..") {
    fault = "not a file name";
  } else {
    for (unsigned char c : name) {
      if (c == '/') fault = "a name must not hold \"/\"";
      // The unsigned char keeps bytes from 0x80 up (as in UTF-8 names) allowed; the space and
      // everything below it are refused.
      if (c <= ' ' || c == 0x7f) fault = "a name must not hold blanks or control characters";
    }
  }
  if (fault && why) *why = fault;
  return fault == nullptr;
}

}  // namespace

bool ParseRunValue(const std::string& value, LaunchEntry& entry, std::string* why) {
  std::string rest = value;
  LaunchEntry parsed;
  parsed.program = biteStringX(rest, '@');
  const size_t tilde = rest.find('~');
  // The alias is sought only after the "@", so "pLogger @ NewConsole = false ~ pLog2" gives
  // program "pLogger" and alias "pLog2", and the options in between are dropped.
  if (tilde != std::string::npos) parsed.alias = stripBlankEnds(rest.substr(tilde + 1));
  if (parsed.alias.empty()) parsed.alias = parsed.program;
  // The alias is checked only when the program passes, so *why holds the first failing name's
  // reason.
  if (!IsBareName(parsed.program, why) || !IsBareName(parsed.alias, why)) return false;
  // On failure the caller's entry is left as it was.
  entry = parsed;
  return true;
}

LaunchPlan ReadAntlerBlock(const STRING_LIST& lines) {
  LaunchPlan plan;
  for (const std::string& line : lines) {
    std::string value = line;
    // Only the text before the first "=" is the key, so the "=" of "NewConsole = false" stays in
    // the value.
    const std::string key = tolower(biteStringX(value, '='));
    if (key == "run") {
      LaunchEntry entry;
      std::string why;
      // The cap is tested before parsing, so lines past the 64th are reported as skipped even when
      // they would parse.
      if (plan.entries.size() >= kMaxPrograms) {
        plan.problems.push_back("more than 64 programs; skipped: " + line);
      } else if (ParseRunValue(value, entry, &why)) {
        plan.entries.push_back(entry);
      } else {
        plan.problems.push_back("skipped (" + why + "): " + line);
      }
    } else if (key == "msbetweenlaunches") {
      const double ms = std::atof(value.c_str());
      // atof gives 0 for text that is not a number, and isNumber rejects that text; the cast then
      // truncates, so 2.7 becomes 2.
      if (isNumber(value) && ms >= 0 && ms <= kMaxMsBetweenLaunches) {
        plan.ms_between_launches = static_cast<int>(ms);
      } else {
        plan.problems.push_back("MSBetweenLaunches must be 0 to 10000: " + line);
      }
    } else {
      plan.problems.push_back("ignored: " + line);
    }
  }
  return plan;
}

// Two passes keep file order within each group, and every MOOSDB entry comes before the others.
std::vector<LaunchEntry> LaunchOrder(const LaunchPlan& plan) {
  std::vector<LaunchEntry> order;
  for (const LaunchEntry& entry : plan.entries) {
    if (entry.IsServer()) order.push_back(entry);
  }
  for (const LaunchEntry& entry : plan.entries) {
    if (!entry.IsServer()) order.push_back(entry);
  }
  return order;
}

}  // namespace antler
