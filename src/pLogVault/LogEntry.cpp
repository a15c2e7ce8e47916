#include "LogEntry.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace logvault {

namespace {
constexpr int kNumberWidth = 12;
}

std::string entryOf(const CMOOSMsg& msg, LogKind kind, int decimals) {
  if (msg.IsDouble()) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << std::left << std::setw(kNumberWidth)
         << msg.GetDouble() << ' ';
    return text.str();
  }
  if (!msg.IsString()) return "";
  std::string text = msg.GetString();
  if (kind == kClientCommand) {
    // Console texts may hold line breaks; one command is one line of the log.
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
  }
  return text + ' ';
}

}  // namespace logvault
