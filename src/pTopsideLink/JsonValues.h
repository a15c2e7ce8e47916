// Reading console JSON numbers as 32-bit floats without anything that throws or overflows.
// Unlike the library's own conversion, a boolean is not a number here.
#pragma once

#include <json/json.h>

namespace topside {

// A number as a 32-bit float; null gives 0. False for any other kind and for a number that a
// float cannot hold.
bool floatOf(const Json::Value& value, float& out);

}  // namespace topside
