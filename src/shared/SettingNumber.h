// A number given as a mission-file setting ("CommandTimeout = 2", "DownloadFloorRate = 32768").
#pragma once

#include <string>

namespace settingnumber {

// The number `text` names, blanks around it allowed, into `value`; false (value untouched) when
// the text is not a number or names one that is not finite (beyond double).
bool readFiniteNumber(const std::string& text, double& value);

}  // namespace settingnumber
