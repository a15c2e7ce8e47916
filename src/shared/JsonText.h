// JSON reading and writing for every program that takes JSON mail or writes a JSON record.
// Nothing here throws: malformed input and members of the wrong type are reported as false.
#pragma once

#include <json/json.h>

#include <string>

namespace jsontext {

// Parses text with the stream reader (default settings, so text after the first complete value
// is ignored); true for any JSON value. `errors` (optional) gets the reader's message on failure.
bool parseJson(const std::string& text, Json::Value& value, std::string* errors = nullptr);
// As parseJson, but true only for a JSON object.
bool parseJsonObject(const std::string& text, Json::Value& object);
// Parses text with the classic reader (comments allowed); true only for a JSON object.
bool parseJsonObjectClassic(const std::string& text, Json::Value& object);
// Reads a file with the classic reader; true only when it exists, parses and holds an object.
bool readJsonObjectFile(const std::string& path, Json::Value& object);
// The stream writer's text (default settings: sorted members, tab indentation, no final
// line break).
std::string writeJsonText(const Json::Value& value);

// The member of an object, or a null value when it is absent or `object` is not an object.
const Json::Value& memberOf(const Json::Value& object, const char* name);

// Members of a JSON object. A missing (or null) member gives 0 or "" and true; a member of the
// wrong type, or a number outside the int range, gives false.
bool readIntMember(const Json::Value& object, const char* name, int& out);
bool readNumberMember(const Json::Value& object, const char* name, double& out);
bool readTextMember(const Json::Value& object, const char* name, std::string& out);

}  // namespace jsontext
