/*
 * Builds client-command log lines: the kind and the time in six-decimal notation, then each field,
 * with its line breaks turned into blanks.
 */
#include "ClientCommandLine.h"

#include <cstdio>

namespace topsidelink {

std::string fixedSeconds(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", seconds);
  return text;
}

ClientCommandLine::ClientCommandLine(const std::string& kind, double now)
    : m_line(kind + ":" + fixedSeconds(now)) {}

ClientCommandLine& ClientCommandLine::field(const std::string& text) {
  m_line += ',';
  // Each CR or LF is replaced, not removed, so a field keeps its length.
  for (const char c : text) m_line += (c == '\r' || c == '\n') ? ' ' : c;
  return *this;
}

}  // namespace topsidelink
