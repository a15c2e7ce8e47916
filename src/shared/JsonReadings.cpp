/*
 * Implements the two reading families of the header. The "as" readings dispatch on the value's
 * JSON type, while the number readings go through readNumber and then add finiteness and range
 * checks. Member readings look the member up with memberOf and pass the result on, so a missing
 * member behaves as null. Each reading writes its output only after every check passes.
 */
#include "JsonReadings.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace jsontext {

namespace {

// Whether a real lies within the range of Integer; false for NaN.
template <typename Integer>
bool realInRange(double real) {
  // The int and unsigned bounds are exact as doubles, so 2147483647.5 is refused for int while
  // -2147483648.0 passes; NaN fails both comparisons.
  return real >= static_cast<double>(std::numeric_limits<Integer>::min()) &&
         real <= static_cast<double>(std::numeric_limits<Integer>::max());
}

// asInt (Integer int) or asUInt (Integer unsigned).
template <typename Integer>
bool readAsInteger(const Json::Value& value, Integer& out) {
  constexpr bool kSigned = std::is_signed_v<Integer>;
  switch (value.type()) {
    case Json::nullValue:
      out = 0;
      return true;
    case Json::booleanValue:
      out = value.asBool() ? 1 : 0;
      return true;
    case Json::intValue:
    case Json::uintValue:
      // The stored type reflects only how the integer was parsed, so the check is on its value:
      // 3000000000 is refused for int, -1 for unsigned.
      if (!(kSigned ? value.isInt() : value.isUInt())) return false;
      out = kSigned ? static_cast<Integer>(value.asInt()) : static_cast<Integer>(value.asUInt());
      return true;
    case Json::realValue:
      if (!realInRange<Integer>(value.asDouble())) return false;
      // Truncates toward zero, so 3.9 gives 3 and, for int, -3.9 gives -3.
      out = static_cast<Integer>(value.asDouble());
      return true;
    default:
      return false;
  }
}

// Whether a double has a float value (beyond the float range the cast would be undefined).
bool withinFloatRange(double real) {
  // NaN and infinities give false here, since fabs of them is never below the float maximum.
  return std::fabs(real) <= std::numeric_limits<float>::max();
}

}  // namespace

const Json::Value& memberOf(const Json::Value& object, const char* name) {
  static const Json::Value kNull;
  if (!object.isObject()) return kNull;
  // The static null outlives every call, so the returned reference stays valid for any caller.
  const Json::Value* found = object.find(name, name + std::char_traits<char>::length(name));
  return found != nullptr ? *found : kNull;
}

bool readAsInt(const Json::Value& value, int& out) {
  return readAsInteger(value, out);
}

bool readAsUInt(const Json::Value& value, unsigned& out) {
  return readAsInteger(value, out);
}

bool readAsFloat(const Json::Value& value, float& out) {
  switch (value.type()) {
    case Json::nullValue:
      out = 0.0f;
      return true;
    case Json::booleanValue:
      out = value.asBool() ? 1.0f : 0.0f;
      return true;
    case Json::intValue:
      // A large integer rounds to the nearest float, e.g. 16777217 becomes 16777216.
      out = static_cast<float>(value.asLargestInt());
      return true;
    case Json::uintValue:
      out = static_cast<float>(value.asLargestUInt());
      return true;
    case Json::realValue: {
      const double real = value.asDouble();
      // Infinities and NaN skip the range check and convert unchanged; only a finite real beyond
      // the float range, e.g. 1e39, is refused.
      if (std::isfinite(real) && !withinFloatRange(real)) return false;
      out = static_cast<float>(real);
      return true;
    }
    default:
      return false;
  }
}

bool readAsString(const Json::Value& value, std::string& out) {
  if (value.isArray() || value.isObject()) return false;
  out = value.asString();  // safe for every other type
  return true;
}

bool readNumberAsString(const Json::Value& value, std::string& out) {
  return value.isNumeric() && readAsString(value, out);
}

bool readNumber(const Json::Value& value, double& out) {
  if (value.isNull()) {
    out = 0;
    return true;
  }
  // isNumeric is true for JSON integers and reals, not for booleans.
  if (!value.isNumeric()) return false;
  out = value.asDouble();
  return true;
}

bool readFiniteNumber(const Json::Value& value, double& out) {
  double number = 0;
  // Null is refused here before readNumber could turn it into 0.
  if (value.isNull() || !readNumber(value, number) || !std::isfinite(number)) return false;
  out = number;
  return true;
}

bool readInt(const Json::Value& value, int& out) {
  double number = 0;
  // Null reads as 0 through readNumber; e.g. 2.7 gives 2 and 3e9 is refused.
  if (!readNumber(value, number) || !std::isfinite(number) || !realInRange<int>(number))
    return false;
  out = static_cast<int>(number);  // truncated toward zero
  return true;
}

bool readFloat(const Json::Value& value, float& out) {
  double number = 0;
  if (!readNumber(value, number) || !std::isfinite(number) || !withinFloatRange(number))
    return false;
  out = static_cast<float>(number);
  return true;
}

bool readText(const Json::Value& value, std::string& out) {
  if (value.isNull()) {
    out.clear();
    return true;
  }
  if (!value.isString()) return false;
  out = value.asString();
  return true;
}

bool readIntMember(const Json::Value& object, const char* name, int& out) {
  // A missing member is null from memberOf, so readInt stores 0 and returns true.
  return readInt(memberOf(object, name), out);
}

bool readNumberMember(const Json::Value& object, const char* name, double& out) {
  return readNumber(memberOf(object, name), out);
}

bool readFloatMember(const Json::Value& object, const char* name, float& out) {
  return readFloat(memberOf(object, name), out);
}

bool readTextMember(const Json::Value& object, const char* name, std::string& out) {
  return readText(memberOf(object, name), out);
}

}  // namespace jsontext
