#include "JsonText.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

namespace jsontext {

const Json::Value& memberOf(const Json::Value& object, const char* name) {
  static const Json::Value kNull;
  if (!object.isObject()) return kNull;
  const Json::Value* found = object.find(name, name + std::char_traits<char>::length(name));
  return found != nullptr ? *found : kNull;
}

bool parseJson(const std::string& text, Json::Value& value, std::string* errors) {
  Json::CharReaderBuilder builder;
  std::istringstream stream(text);
  std::string messages;
  Json::Value parsed;
  try {
    // The reader throws past its nesting limit.
    if (!Json::parseFromStream(builder, stream, &parsed, &messages)) {
      if (errors != nullptr) *errors = messages;
      return false;
    }
  } catch (const std::exception& error) {
    if (errors != nullptr) *errors = error.what();
    return false;
  }
  value.swap(parsed);
  return true;
}

bool parseJsonObject(const std::string& text, Json::Value& object) {
  Json::Value parsed;
  if (!parseJson(text, parsed) || !parsed.isObject()) return false;
  object.swap(parsed);
  return true;
}

bool parseJsonObjectClassic(const std::string& text, Json::Value& object) {
  Json::Value parsed;
  try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
#pragma GCC diagnostic pop
    if (!reader.parse(text, parsed, false)) return false;
  } catch (const std::exception&) {
    return false;
  }
  if (!parsed.isObject()) return false;
  object.swap(parsed);
  return true;
}

bool readJsonObjectFile(const std::string& path, Json::Value& object) {
  std::ifstream file(path);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  return !file.bad() && parseJsonObjectClassic(text.str(), object);
}

std::string writeJsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  return Json::writeString(builder, value);
}

bool readNumberMember(const Json::Value& object, const char* name, double& out) {
  const Json::Value& value = memberOf(object, name);
  if (value.isNull()) {
    out = 0;
    return true;
  }
  if (!value.isNumeric()) return false;
  out = value.asDouble();
  return true;
}

bool readIntMember(const Json::Value& object, const char* name, int& out) {
  double number = 0;
  if (!readNumberMember(object, name, number)) return false;
  if (!std::isfinite(number) || number < std::numeric_limits<int>::min() ||
      number > std::numeric_limits<int>::max())
    return false;
  out = static_cast<int>(number);  // truncated toward zero
  return true;
}

bool readTextMember(const Json::Value& object, const char* name, std::string& out) {
  const Json::Value& value = memberOf(object, name);
  if (value.isNull()) {
    out.clear();
    return true;
  }
  if (!value.isString()) return false;
  out = value.asString();
  return true;
}

}  // namespace jsontext
