/*
 * Checks, row by row, what the four "as" readings give for one parsed JSON value each. Every row's
 * text is parsed with jsontext::parseJson, and each reading writes into its own output. shown then
 * turns the result into text, so a refusal and a result are compared with the row the same way.
 */
#include "JsonReadings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JsonText.h"

namespace {

// One JSON value (as text) and what each reading gives: the text of the result, or "!" when
// the reading refuses the value.
struct Reading {
  const char* json;
  const char* asInt;
  const char* asUInt;
  const char* asFloat;
  const char* asString;
};

template <typename Number>
std::string shown(bool ok, Number number) {
  // std::to_string prints a float with six decimals, so a float reading of 0.25 is expected as
  // "0.250000".
  return ok ? std::to_string(number) : "!";
}

TEST(JsonReadingsTest, ReadingsFollowTheLibraryConversions) {
  // Float results show rounding to the nearest float: 4294967295 becomes 4294967296 and 3e10
  // becomes 30000001024. The string reading of 2.9 gives its double value, "2.8999999999999999".
  const std::vector<Reading> table{
      {"null", "0", "0", "0.000000", ""},
      {"true", "1", "1", "1.000000", "true"},
      {"-12", "-12", "!", "-12.000000", "-12"},
      {"4294967295", "!", "4294967295", "4294967296.000000", "4294967295"},
      {"2147483648", "!", "2147483648", "2147483648.000000", "2147483648"},
      {"-2147483649", "!", "!", "-2147483648.000000", "-2147483649"},
      {"2.9", "2", "2", "2.900000", "2.8999999999999999"},
      {"-2.9", "-2", "!", "-2.900000", "-2.8999999999999999"},
      {"0.25", "0", "0", "0.250000", "0.25"},
      {"3e10", "!", "!", "30000001024.000000", "30000000000.0"},
      {"121.123456789", "121", "121", "121.123459", "121.123456789"},
      // Beyond the float range a float reading is refused rather than cast.
      {"1e300", "!", "!", "!", "1.0000000000000001e+300"},
      {"\"7\"", "!", "!", "!", "7"},
      {"[1]", "!", "!", "!", "!"},
      {"{}", "!", "!", "!", "!"},
  };
  for (const Reading& row : table) {
    Json::Value value;
    // ASSERT ends the whole test at a text that fails to parse, so no row is checked against a
    // value that was never read.
    ASSERT_TRUE(jsontext::parseJson(row.json, value)) << row.json;
    int i = -99;
    unsigned u = 99;
    float f = -99;
    std::string s = "unchanged";
    const bool intOk = jsontext::readAsInt(value, i);
    const bool uintOk = jsontext::readAsUInt(value, u);
    const bool floatOk = jsontext::readAsFloat(value, f);
    const bool textOk = jsontext::readAsString(value, s);
    EXPECT_EQ(shown(intOk, i), row.asInt) << row.json;
    EXPECT_EQ(shown(uintOk, u), row.asUInt) << row.json;
    EXPECT_EQ(shown(floatOk, f), row.asFloat) << row.json;
    EXPECT_EQ(textOk ? s : "!", row.asString) << row.json;
  }
}

}  // namespace
