#include "JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonTextTest, ParseTakesAnyValueAndNeverThrows) {
  Json::Value value;
  EXPECT_TRUE(jsontext::parseJson("[1, 2]", value));
  EXPECT_TRUE(value.isArray());
  EXPECT_TRUE(jsontext::parseJson("3.5", value));
  EXPECT_DOUBLE_EQ(value.asDouble(), 3.5);
  std::string errors;
  EXPECT_FALSE(jsontext::parseJson("{\"a\":", value, &errors));
  EXPECT_FALSE(errors.empty());
  // Past the reader's nesting limit it throws inside; the helper reports a failure.
  EXPECT_FALSE(jsontext::parseJson(std::string(5000, '[') + std::string(5000, ']'), value));
  EXPECT_FALSE(jsontext::parseJsonObject("[1]", value));
  EXPECT_TRUE(jsontext::parseJsonObject("{\"a\": 1}", value));
}

TEST(JsonTextTest, ClassicParseAllowsCommentsAndTakesObjectsOnly) {
  Json::Value value;
  EXPECT_TRUE(jsontext::parseJsonObjectClassic("// a note\n{\"a\": 1 /* why */}\n", value));
  EXPECT_EQ(value["a"].asInt(), 1);
  for (const char* text : {"[1]", "", "{\"a\":", "\"x\""})
    EXPECT_FALSE(jsontext::parseJsonObjectClassic(text, value)) << text;
  EXPECT_FALSE(
      jsontext::parseJsonObjectClassic(std::string(5000, '[') + std::string(5000, ']'), value));
}

TEST(JsonTextTest, MemberReadersCheckTypesAndRanges) {
  Json::Value object;
  ASSERT_TRUE(jsontext::parseJsonObject(
      R"({"i": 7, "big": 3e10, "real": 2.9, "text": "x", "null": null})", object));
  int i = -1;
  EXPECT_TRUE(jsontext::readIntMember(object, "i", i));
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(jsontext::readIntMember(object, "real", i));
  EXPECT_EQ(i, 2);  // truncated toward zero
  EXPECT_FALSE(jsontext::readIntMember(object, "big", i));
  EXPECT_FALSE(jsontext::readIntMember(object, "text", i));
  EXPECT_TRUE(jsontext::readIntMember(object, "absent", i));
  EXPECT_EQ(i, 0);
  double number = -1;
  EXPECT_TRUE(jsontext::readNumberMember(object, "null", number));
  EXPECT_EQ(number, 0);
  std::string text;
  EXPECT_TRUE(jsontext::readTextMember(object, "text", text));
  EXPECT_EQ(text, "x");
  EXPECT_FALSE(jsontext::readTextMember(object, "i", text));
  // memberOf never asserts on a value that is not an object.
  EXPECT_TRUE(jsontext::memberOf(Json::Value(5), "i").isNull());
  EXPECT_TRUE(jsontext::memberOf(Json::Value(Json::arrayValue), "i").isNull());
}

TEST(JsonTextTest, WriterUsesTheStreamWriterDefaults) {
  Json::Value object(Json::objectValue);
  object["b"] = 1;
  object["a"] = "x";
  EXPECT_EQ(jsontext::writeJsonText(object), "{\n\t\"a\" : \"x\",\n\t\"b\" : 1\n}");
}

}  // namespace
