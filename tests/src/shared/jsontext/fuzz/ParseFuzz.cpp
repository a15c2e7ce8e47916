// The JSON parsers and readings on any text. The parsers agree where their rules meet (a whole
// value is also a first value, an object parse is a parse that gave an object), a parsed value
// written out parses again as a whole value of the same type (texts that are not UTF-8 are
// written with replacement characters, so not always as the same value), and every reading of
// every value read takes it or refuses it without throwing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "JsonReadings.h"
#include "JsonText.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void readAll(const Json::Value& value) {
  int i = 0;
  unsigned u = 0;
  float f = 0;
  double d = 0;
  std::string text;
  jsontext::readAsInt(value, i);
  jsontext::readAsUInt(value, u);
  jsontext::readAsFloat(value, f);
  jsontext::readAsString(value, text);
  jsontext::readNumberAsString(value, text);
  require(jsontext::readNumber(value, d) == (value.isNull() || value.isNumeric()));
  if (jsontext::readFiniteNumber(value, d)) require(value.isNumeric());
  if (jsontext::readInt(value, i) || jsontext::readFloat(value, f))
    require(value.isNull() || value.isNumeric());
  require(jsontext::readText(value, text) == (value.isNull() || value.isString()));
}

// Reads the value and its first members or elements, one level down.
void readTree(const Json::Value& value) {
  readAll(value);
  if (!value.isObject() && !value.isArray()) return;
  int count = 0;
  for (const Json::Value& part : value) {
    if (++count > 64) break;
    readAll(part);
  }
  if (value.isObject()) {
    for (const std::string& name : value.getMemberNames()) {
      int number = 0;
      float real = 0;
      std::string text;
      jsontext::readIntMember(value, name.c_str(), number);
      jsontext::readFloatMember(value, name.c_str(), real);
      jsontext::readTextMember(value, name.c_str(), text);
      if (++count > 128) break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  Json::Value first;
  std::string errors;
  const bool parsed = jsontext::parseJson(text, first, &errors);
  require(parsed || !errors.empty());
  Json::Value whole;
  if (jsontext::parseWholeJson(text, whole)) require(parsed && whole == first);
  Json::Value object;
  require(jsontext::parseJsonObject(text, object) == (parsed && first.isObject()));
  if (parsed) {
    readTree(first);
    Json::Value again;
    require(jsontext::parseWholeJson(jsontext::writeJsonText(first), again) &&
            again.type() == first.type());
  }

  Json::Value classic;
  const bool classicWhole = jsontext::parseJsonClassic(text, classic);
  readTree(classic);  // a partial result is read as well
  Json::Value classicObject;
  require(jsontext::parseJsonObjectClassic(text, classicObject) ==
          (classicWhole && classic.isObject()));
  return 0;
}
