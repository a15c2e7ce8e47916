// Reading JSON values (parsing them: JsonText.h). Nothing here throws or asserts: a value that
// a reading cannot take gives false and leaves `out` untouched.
//
// Two sets of rules:
//  - "as" readings convert as the JSON library's asInt, asUInt, asFloat and asString do: a
//    boolean reads as 1 or 0, a real read as an integer keeps its integer part, every scalar
//    has a text;
//  - number readings take JSON numbers only (a boolean or a text is not a number), and the
//    text reading takes texts only.
// In both, null (what memberOf gives for a missing member) reads as 0 or "", unless a reading
// says otherwise; a number outside the range of the type read is refused.
#pragma once

#include <json/json.h>

#include <string>

namespace jsontext {

// The member of an object, or a null value when it is absent or `object` is not an object.
const Json::Value& memberOf(const Json::Value& object, const char* name);

// "As" readings. An integer reading of a real needs the real within the integer's range; a
// float reading of a real needs it within the float range (infinities and NaN pass).
bool readAsInt(const Json::Value& value, int& out);
bool readAsUInt(const Json::Value& value, unsigned& out);
bool readAsFloat(const Json::Value& value, float& out);
// A scalar's text: a text unchanged, an integer in decimal, a real with 17 significant digits
// (".0" appended when it has neither a point nor an exponent, so 10.0 gives "10.0" and 0.1
// gives "0.10000000000000001"), "true"/"false", "" for null. Arrays and objects give false.
bool readAsString(const Json::Value& value, std::string& out);
// As readAsString, for JSON numbers only: null, booleans and texts give false too.
bool readNumberAsString(const Json::Value& value, std::string& out);

// Number readings.
bool readNumber(const Json::Value& value, double& out);
// A finite number; null gives false.
bool readFiniteNumber(const Json::Value& value, double& out);
// A number within the int range, truncated toward zero.
bool readInt(const Json::Value& value, int& out);
// A finite number within the float range.
bool readFloat(const Json::Value& value, float& out);
// A text.
bool readText(const Json::Value& value, std::string& out);

// Number readings of a member: readInt(memberOf(object, name), out) and so on.
bool readIntMember(const Json::Value& object, const char* name, int& out);
bool readNumberMember(const Json::Value& object, const char* name, double& out);
bool readFloatMember(const Json::Value& object, const char* name, float& out);
bool readTextMember(const Json::Value& object, const char* name, std::string& out);

}  // namespace jsontext
