#include "JsonReadings.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace jsontext {

namespace {

// Whether a real lies within the range of Integer; false for NaN.
template <typename Integer>
bool realInRange(double real) {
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
      if (!(kSigned ? value.isInt() : value.isUInt())) return false;
      out = kSigned ? static_cast<Integer>(value.asInt()) : static_cast<Integer>(value.asUInt());
      return true;
    case Json::realValue:
      if (!realInRange<Integer>(value.asDouble())) return false;
      out = static_cast<Integer>(value.asDouble());
      return true;
    default:
      return false;
  }
}

}  // namespace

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
      out = static_cast<float>(value.asLargestInt());
      return true;
    case Json::uintValue:
      out = static_cast<float>(value.asLargestUInt());
      return true;
    case Json::realValue: {
      // A double beyond the float range has no float value (the cast would be undefined).
      const double real = value.asDouble();
      if (std::isfinite(real) && std::fabs(real) > std::numeric_limits<float>::max()) return false;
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

}  // namespace jsontext
