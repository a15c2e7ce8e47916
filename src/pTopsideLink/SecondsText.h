// A duration for a line of text: "30 s", "0.5 s".
#pragma once

#include <string>

namespace topsidelink {

std::string secondsText(double seconds);

}  // namespace topsidelink
