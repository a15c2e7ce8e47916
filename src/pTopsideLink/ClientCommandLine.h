// The client-command records: one text line per console request, the command kind, a colon,
// the time with six decimals and comma-separated fields ("PlanControl:12.250000,p1,stop").
#pragma once

#include <string>

namespace topsidelink {

// Seconds in fixed notation with six decimals.
std::string fixedSeconds(double seconds);

class ClientCommandLine {
 public:
  ClientCommandLine(const std::string& kind, double now);

  // Appends "," and the text; line breaks in it become blanks, so a console cannot start a
  // line of its own in the client-command log.
  ClientCommandLine& field(const std::string& text);
  const std::string& text() const { return m_line; }

 private:
  std::string m_line;
};

}  // namespace topsidelink
