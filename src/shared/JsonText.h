// JSON text to values and back, for every program that takes JSON mail or files or writes a
// JSON record (reading the values: JsonReadings.h). Nothing here throws: malformed text, text
// nested past the reader's limit and a missing file are reported as false.
#pragma once

#include <json/json.h>

#include <string>

namespace jsontext {

// The stream reader with its default settings: comments allowed, and text after the first
// complete value ignored. True for any JSON value; on failure `value` is untouched and
// `errors` (optional) gets the reader's message.
bool parseJson(const std::string& text, Json::Value& value, std::string* errors = nullptr);
// As parseJson, but the whole text must be the one value: only white space and comments may
// follow it.
bool parseWholeJson(const std::string& text, Json::Value& value, std::string* errors = nullptr);
// As parseJson, but true only for a JSON object.
bool parseJsonObject(const std::string& text, Json::Value& object);

// The classic reader (comments allowed, text after the first complete value ignored). True
// when a whole value was read; otherwise `value` keeps what was read before the error, with
// null for the value that failed (so null when nothing was read, and past the nesting limit).
bool parseJsonClassic(const std::string& text, Json::Value& value);
// As parseJsonClassic, but true only for a JSON object, and `object` is untouched on failure.
bool parseJsonObjectClassic(const std::string& text, Json::Value& object);
// A file read with parseJsonObjectClassic; true only when it exists, parses and holds an
// object.
bool readJsonObjectFile(const std::string& path, Json::Value& object);

// The stream writer's text (default settings: sorted members, tab indentation, no final
// line break).
std::string writeJsonText(const Json::Value& value);

}  // namespace jsontext
