// Readings of a JSON value as the JSON library's asInt, asUInt, asFloat and asString convert
// it, without their exceptions: a value that the conversion would refuse gives false. A null
// value (a missing member) reads as 0 or "", a boolean as 1 or 0, and a real read as an integer
// keeps its integer part when it lies within the integer's range; a real read as a float must
// lie within the float range.
#pragma once

#include <json/json.h>

#include <string>

namespace jsontext {

bool readAsInt(const Json::Value& value, int& out);
bool readAsUInt(const Json::Value& value, unsigned& out);
bool readAsFloat(const Json::Value& value, float& out);
// Numbers as the library writes them (reals with 17 significant digits); arrays and objects
// give false.
bool readAsString(const Json::Value& value, std::string& out);

}  // namespace jsontext
