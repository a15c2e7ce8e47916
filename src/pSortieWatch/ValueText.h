// JSON values as the texts that go into node texts and helm postings, and the lenient classic
// parse used for bus mail. Nothing here throws.
#pragma once

#include <json/json.h>

#include <string>

namespace sortiewatch {

// The JSON library's text of a scalar: a text unchanged, an integer in decimal, a real with 17
// significant digits (".0" appended when it has neither a point nor an exponent, so 10.0 gives
// "10.0" and 0.1 gives "0.10000000000000001"), "true"/"false", "" for null. False for an array
// or an object.
bool scalarText(const Json::Value& value, std::string& text);
// As scalarText, for numbers only: false for anything that is not a JSON number.
bool numberText(const Json::Value& value, std::string& text);

// Parses with the classic reader (comments allowed). True when the whole value was read;
// otherwise `value` keeps what was read before the error (null when nothing was).
bool parseClassic(const std::string& text, Json::Value& value);

}  // namespace sortiewatch
