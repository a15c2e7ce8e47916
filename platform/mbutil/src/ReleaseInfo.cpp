/*
 * Builds a banner of the program name, the fixed suite name and release, and an optional licence
 * between two rules of asterisks, and prints it.
 */
#include "mbutil/ReleaseInfo.h"

#include <cstdio>

namespace {

constexpr const char* kSuiteName = "UUV on-board suite";
constexpr const char* kSuiteRelease = "1.0";
constexpr const char* kRule =
    "********************************************************************\n";

}  // namespace

std::string releaseInfoText(const std::string& app, const std::string& licence) {
  std::string text = kRule;
  text += "  " + app + " - " + kSuiteName + ", release " + kSuiteRelease + "\n";
  // An empty licence drops the licence line, leaving three lines instead of four.
  if (!licence.empty()) text += "  Licence: " + licence + "\n";
  text += kRule;
  return text;
}

void showReleaseInfo(const std::string& app, const std::string& licence) {
  std::fputs(releaseInfoText(app, licence).c_str(), stdout);
}
