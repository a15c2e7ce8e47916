// JSON reading and writing for the board link. Nothing here throws: malformed input and members
// of the wrong type are reported as false.
#pragma once

#include <json/json.h>

#include <string>

namespace hulllink {

// Parses text with the stream reader (default settings); true only for a JSON object.
bool parseJsonObject(const std::string& text, Json::Value& object);
// Reads a file with the classic reader; true only when it exists, parses and holds an object.
bool readJsonObjectFile(const std::string& path, Json::Value& object);
// The stream writer's text (default settings: sorted members, tab indentation, no final
// line break).
std::string writeJsonText(const Json::Value& value);

// Members of a JSON object. A missing (or null) member gives 0 or "" and true; a member of the
// wrong type, or a number outside the int range, gives false.
bool readIntMember(const Json::Value& object, const char* name, int& out);
bool readNumberMember(const Json::Value& object, const char* name, double& out);
bool readTextMember(const Json::Value& object, const char* name, std::string& out);

}  // namespace hulllink
