/*
 * Wraps the JSON library's readers so that parsing never throws: each function returns false on
 * failure. The modern path, parseWith, takes either default or strict reader settings; the classic
 * path uses the deprecated Json::Reader. The object variants and the file reader build on these,
 * and writeJsonText turns a value back into text.
 */
#include "JsonText.h"

#include <exception>
#include <fstream>
#include <memory>
#include <sstream>

namespace jsontext {

namespace {

bool parseWith(const Json::CharReaderBuilder& builder, const std::string& text, Json::Value& value,
               std::string* errors) {
  std::string messages;
  Json::Value parsed;
  try {
    // The reader throws past its nesting limit.
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &messages)) {
      // Errors are reported only when the caller passed somewhere to put them.
      if (errors != nullptr) *errors = messages;
      return false;
    }
  } catch (const std::exception& error) {
    if (errors != nullptr) *errors = error.what();
    return false;
  }
  // Parsing into a local and swapping leaves the caller's value unchanged on any failure.
  value.swap(parsed);
  return true;
}

}  // namespace

bool parseJson(const std::string& text, Json::Value& value, std::string* errors) {
  return parseWith(Json::CharReaderBuilder(), text, value, errors);
}

bool parseWholeJson(const std::string& text, Json::Value& value, std::string* errors) {
  Json::CharReaderBuilder builder;
  // failIfExtra makes text after the first value, such as "{} {}", a failure.
  builder["failIfExtra"] = true;
  return parseWith(builder, text, value, errors);
}

bool parseJsonObject(const std::string& text, Json::Value& object) {
  Json::Value parsed;
  if (!parseJson(text, parsed) || !parsed.isObject()) return false;
  object.swap(parsed);
  return true;
}

bool parseJsonClassic(const std::string& text, Json::Value& value) {
  // Unlike parseWith, the output is cleared before parsing, so after a failure it no longer holds
  // what the caller passed in.
  value = Json::Value();
  try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
#pragma GCC diagnostic pop
    // The false argument drops comments rather than attaching them to values.
    return reader.parse(text, value, false);
  } catch (const std::exception&) {
    // Past the reader's nesting limit: nothing usable.
    value = Json::Value();
    return false;
  }
}

bool parseJsonObjectClassic(const std::string& text, Json::Value& object) {
  Json::Value parsed;
  if (!parseJsonClassic(text, parsed) || !parsed.isObject()) return false;
  object.swap(parsed);
  return true;
}

bool readJsonObjectFile(const std::string& path, Json::Value& object) {
  std::ifstream file(path);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  // Only a read error on the file itself is refused here; an empty file's text is left to the
  // parser.
  return !file.bad() && parseJsonObjectClassic(text.str(), object);
}

std::string writeJsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  // Default writer settings indent the text over several lines.
  return Json::writeString(builder, value);
}

}  // namespace jsontext
