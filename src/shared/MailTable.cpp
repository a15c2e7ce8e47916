/*
 * Writes a number of seconds with one decimal for the table's lines.
 */
#include "MailTable.h"

#include <cstdio>

namespace mailtable {

std::string secondsText(double seconds) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.1f", seconds);
  return text;
}

}  // namespace mailtable
