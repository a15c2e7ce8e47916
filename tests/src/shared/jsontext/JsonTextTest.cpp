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

// The whole-text parse refuses what follows the value, except white space and comments; the
// plain parse ignores it.
TEST(JsonTextTest, WholeParseTakesOneValueOnly) {
  const struct {
    const char* text;
    bool plain;
    bool whole;
  } cases[] = {
      {"{\"a\": 1}", true, true}, {"// a note\n{} /* why */ \n", true, true},
      {"{} x", true, false},      {"[1] [2]", true, false},
      {"{\"a\":", false, false},  {"", false, false},
  };
  for (const auto& c : cases) {
    Json::Value value = "unchanged";
    std::string errors;
    EXPECT_EQ(jsontext::parseJson(c.text, value), c.plain) << c.text;
    EXPECT_EQ(jsontext::parseWholeJson(c.text, value, &errors), c.whole) << c.text;
    EXPECT_EQ(errors.empty(), c.whole) << c.text;
  }
  Json::Value value = "unchanged";
  std::string errors;
  EXPECT_FALSE(jsontext::parseWholeJson("{} x", value, &errors));
  EXPECT_EQ(value, Json::Value("unchanged"));
  EXPECT_FALSE(
      jsontext::parseWholeJson(std::string(5000, '[') + std::string(5000, ']'), value, &errors));
  EXPECT_FALSE(errors.empty());
  EXPECT_TRUE(jsontext::parseWholeJson("[1]", value));
  EXPECT_EQ(value.size(), 1u);
}

// A classic parse that fails keeps what was read before the error: a command cut short still
// names its action.
TEST(JsonTextTest, ClassicParseKeepsWhatWasReadBeforeAnError) {
  const struct {
    const char* text;
    bool whole;
    const char* kept;  // the value afterwards, as compact JSON text
  } cases[] = {
      {R"({"action": "start", "taskName": "t1"})", true, R"({"action":"start","taskName":"t1"})"},
      {R"({"action": "start", "taskName": "t1" x)", false, R"({"action":"start","taskName":"t1"})"},
      {R"({"a": 1, "b": })", false, R"({"a":1,"b":null})"},
      {"[1, 2", false, "[1,2]"},
      {"[1] x", true, "[1]"},
      {"tru", false, "null"},
      {"", false, "null"},
  };
  Json::StreamWriterBuilder compact;
  compact["indentation"] = "";
  for (const auto& c : cases) {
    Json::Value value = "stale";
    EXPECT_EQ(jsontext::parseJsonClassic(c.text, value), c.whole) << c.text;
    EXPECT_EQ(Json::writeString(compact, value), c.kept) << c.text;
  }
  // Past the nesting limit nothing is kept.
  Json::Value value = "stale";
  EXPECT_FALSE(jsontext::parseJsonClassic(std::string(5000, '[') + std::string(5000, ']'), value));
  EXPECT_TRUE(value.isNull());
  // The object parse leaves its output untouched on failure.
  Json::Value object = "unchanged";
  EXPECT_FALSE(jsontext::parseJsonObjectClassic(R"({"a": 1, "b": })", object));
  EXPECT_EQ(object, Json::Value("unchanged"));
}

TEST(JsonTextTest, WriterUsesTheStreamWriterDefaults) {
  Json::Value object(Json::objectValue);
  object["b"] = 1;
  object["a"] = "x";
  EXPECT_EQ(jsontext::writeJsonText(object), "{\n\t\"a\" : \"x\",\n\t\"b\" : 1\n}");
}

}  // namespace
