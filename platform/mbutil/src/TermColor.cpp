/*
 * Maps colour names to terminal escape codes and prints lines on standard output. The name is
 * lowercased and then looked up in the table in order.
 */
#include <cstdio>
#include <string>

#include "mbutil/MBUtils.h"

namespace {

struct ColourCode {
  const char* name;
  const char* escape;
};

constexpr ColourCode kColours[] = {
    {"black", "\033[30m"}, {"red", "\033[31m"},     {"green", "\033[32m"}, {"yellow", "\033[33m"},
    {"blue", "\033[34m"},  {"magenta", "\033[35m"}, {"cyan", "\033[36m"},  {"white", "\033[37m"},
};
constexpr const char* kPlain = "\033[0m";

void printLine(const std::string& colour, const std::string& text1, const std::string& text2) {
  std::string line = termColor(colour) + text1;
  // The reset escape is added only when a colour was chosen; blk passes the empty name, whose
  // escape is already the plain one.
  if (!colour.empty()) line += termColor("");
  line += text2;
  line += '\n';
  // The line is built whole and written with one fputs call.
  std::fputs(line.c_str(), stdout);
}

}  // namespace

std::string termColor(const std::string& color) {
  const std::string wanted = tolower(color);
  for (const ColourCode& colour : kColours) {
    if (wanted == colour.name) return colour.escape;
  }
  return kPlain;
}

void blk(const std::string& text1, const std::string& text2) {
  printLine("", text1, text2);
}
void blu(const std::string& text1, const std::string& text2) {
  printLine("blue", text1, text2);
}
void mag(const std::string& text1, const std::string& text2) {
  printLine("magenta", text1, text2);
}
