/*
 * Writes the number with a stream's default format, then appends " s".
 */
#include "SecondsText.h"

#include <sstream>

namespace topsidelink {

std::string secondsText(double seconds) {
  std::ostringstream text;
  text << seconds << " s";
  return text.str();
}

}  // namespace topsidelink
