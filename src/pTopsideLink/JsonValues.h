// Reading console JSON as the kinds the handlers need, with the JSON library's own conversions
// and without anything that throws: a value of a kind that cannot be read is reported as false.
#pragma once

#include <json/json.h>

#include <string>

namespace topside {

// A text as it is, a number or a boolean in its text form, null as the empty text; false for
// an array or an object.
bool textOf(const Json::Value& value, std::string& out);

// A number as a 32-bit float; null gives 0. False for any other kind and for a number that a
// float cannot hold.
bool floatOf(const Json::Value& value, float& out);

}  // namespace topside
