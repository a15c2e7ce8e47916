// A duration for a line of text: "30 s", "0.5 s".
#pragma once

#include <string>

namespace topside {

std::string secondsText(double seconds);

}  // namespace topside
