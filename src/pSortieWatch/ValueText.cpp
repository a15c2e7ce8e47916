/*
 * Implements the JSON text helpers so that no library exception escapes: scalarText catches
 * conversion errors, numberText adds a number check in front of it, and parseClassic resets the
 * value before parsing.
 */
#include "ValueText.h"

#include <exception>

namespace sortiewatch {

bool scalarText(const Json::Value& value, std::string& text) {
  if (value.isArray() || value.isObject()) return false;
  try {
    text = value.asString();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool numberText(const Json::Value& value, std::string& text) {
  return value.isNumeric() && scalarText(value, text);
}

bool parseClassic(const std::string& text, Json::Value& value) {
  // The reset comes first, so a parse that reads nothing leaves null rather than the caller's
  // earlier value.
  value = Json::Value();
  try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
#pragma GCC diagnostic pop
    return reader.parse(text, value, false);
  } catch (const std::exception&) {
    // Past the reader's nesting limit: nothing usable.
    value = Json::Value();
    return false;
  }
}

}  // namespace sortiewatch
