/*
 * Checks two families of readings on parsed JSON values. The "as" readings follow the library's
 * conversions; the other readings take one kind of value only. readNumber, readInt and readFloat
 * take numbers and read null as zero, readText takes texts and reads null as "", and
 * readFiniteNumber and readNumberAsString take numbers only. Each table row is parsed with
 * jsontext::parseJson, every reading writes into its own output that starts at a mark, and the
 * results are shown as text to compare with the row. Further tests cover the member readers on one
 * parsed object and values that are infinite or NaN.
 */
#include "JsonReadings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "JsonText.h"

namespace {

// One JSON value (as text) and what each reading gives: the text of the result, or "!" when
// the reading refuses the value.
struct Reading {
  const char* json;
  // Expected results of readAsInt, readAsUInt, readAsFloat and readAsString, in that order.
  struct {
    const char* asInt;
    const char* asUInt;
    const char* asFloat;
    const char* asString;
  } as;
  // Expected results of readNumber, readFiniteNumber, readInt, readFloat, readText and
  // readNumberAsString, in that order; the two double readings are shown through shownDouble.
  struct {
    const char* number;
    const char* finite;
    const char* integer;
    const char* real32;
    const char* text;
    const char* numberText;
  } number;
};

template <typename Number>
std::string shown(bool ok, Number number) {
  // std::to_string gives six decimals for a float, hence "121.123459" for 121.123456789 once it
  // has been rounded to float.
  return ok ? std::to_string(number) : "!";
}

// A double in full (17 significant digits), or "!".
std::string shownDouble(bool ok, double number) {
  if (!ok) return "!";
  // 32 bytes hold the longest %.17g text of a double, such as "-1.0000000000000001e+300", with its
  // terminator.
  char text[32];
  // %.17g drops trailing zeros and the point, so 3e10 shows as "30000000000" and 10.0 as "10",
  // while 2.9 shows its binary value as "2.8999999999999999".
  std::snprintf(text, sizeof text, "%.17g", number);
  return text;
}

// The "as" readings follow the library's conversions; the number readings take numbers only.
TEST(JsonReadingsTest, ReadingsOfEachKindOfValue) {
  // Rows show where the families differ. readInt refuses 4294967295 and 3e10, which do not fit an
  // int, while readAsUInt takes 4294967295. readAsString turns true into "true" but readText
  // refuses it. readNumberAsString keeps the number's text, "10.0" for 10.0, where readNumber
  // gives the double 10.
  const std::vector<Reading> table{
      {"null", {"0", "0", "0.000000", ""}, {"0", "!", "0", "0.000000", "", "!"}},
      {"true", {"1", "1", "1.000000", "true"}, {"!", "!", "!", "!", "!", "!"}},
      {"-12", {"-12", "!", "-12.000000", "-12"}, {"-12", "-12", "-12", "-12.000000", "!", "-12"}},
      {"2147483647",
       {"2147483647", "2147483647", "2147483648.000000", "2147483647"},
       {"2147483647", "2147483647", "2147483647", "2147483648.000000", "!", "2147483647"}},
      {"4294967295",
       {"!", "4294967295", "4294967296.000000", "4294967295"},
       {"4294967295", "4294967295", "!", "4294967296.000000", "!", "4294967295"}},
      {"2147483648",
       {"!", "2147483648", "2147483648.000000", "2147483648"},
       {"2147483648", "2147483648", "!", "2147483648.000000", "!", "2147483648"}},
      {"-2147483649",
       {"!", "!", "-2147483648.000000", "-2147483649"},
       {"-2147483649", "-2147483649", "!", "-2147483648.000000", "!", "-2147483649"}},
      {"2.9",
       {"2", "2", "2.900000", "2.8999999999999999"},
       {"2.8999999999999999", "2.8999999999999999", "2", "2.900000", "!", "2.8999999999999999"}},
      {"-2.9",
       {"-2", "!", "-2.900000", "-2.8999999999999999"},
       {"-2.8999999999999999", "-2.8999999999999999", "-2", "-2.900000", "!",
        "-2.8999999999999999"}},
      {"0.25", {"0", "0", "0.250000", "0.25"}, {"0.25", "0.25", "0", "0.250000", "!", "0.25"}},
      {"10.0", {"10", "10", "10.000000", "10.0"}, {"10", "10", "10", "10.000000", "!", "10.0"}},
      {"3e10",
       {"!", "!", "30000001024.000000", "30000000000.0"},
       {"30000000000", "30000000000", "!", "30000001024.000000", "!", "30000000000.0"}},
      {"121.123456789",
       {"121", "121", "121.123459", "121.123456789"},
       {"121.123456789", "121.123456789", "121", "121.123459", "!", "121.123456789"}},
      // Beyond the float range a float reading is refused rather than cast.
      {"1e300",
       {"!", "!", "!", "1.0000000000000001e+300"},
       {"1.0000000000000001e+300", "1.0000000000000001e+300", "!", "!", "!",
        "1.0000000000000001e+300"}},
      {"\"7\"", {"!", "!", "!", "7"}, {"!", "!", "!", "!", "7", "!"}},
      {"[1]", {"!", "!", "!", "!"}, {"!", "!", "!", "!", "!", "!"}},
      {"{}", {"!", "!", "!", "!"}, {"!", "!", "!", "!", "!", "!"}},
  };
  for (const Reading& row : table) {
    Json::Value value;
    ASSERT_TRUE(jsontext::parseJson(row.json, value)) << row.json;
    // Each output starts at a mark, so that a refusal is seen to leave it as it was.
    int i = -99, integer = -99;
    unsigned u = 99;
    float f = -99, real32 = -99;
    double number = -99, finite = -99;
    std::string s = "unchanged", text = "unchanged", numberText = "unchanged";

    // Each "as" reading has its own output, so one reading's result cannot hide another's refusal.
    const bool intOk = jsontext::readAsInt(value, i);
    const bool uintOk = jsontext::readAsUInt(value, u);
    const bool floatOk = jsontext::readAsFloat(value, f);
    const bool stringOk = jsontext::readAsString(value, s);
    EXPECT_EQ(shown(intOk, i), row.as.asInt) << row.json;
    EXPECT_EQ(shown(uintOk, u), row.as.asUInt) << row.json;
    EXPECT_EQ(shown(floatOk, f), row.as.asFloat) << row.json;
    EXPECT_EQ(stringOk ? s : "!", row.as.asString) << row.json;

    // The readings of the second family run on the same parsed value; the two double results are
    // compared through shownDouble.
    const bool numberOk = jsontext::readNumber(value, number);
    const bool finiteOk = jsontext::readFiniteNumber(value, finite);
    const bool integerOk = jsontext::readInt(value, integer);
    const bool real32Ok = jsontext::readFloat(value, real32);
    const bool textOk = jsontext::readText(value, text);
    const bool numberTextOk = jsontext::readNumberAsString(value, numberText);
    EXPECT_EQ(shownDouble(numberOk, number), row.number.number) << row.json;
    EXPECT_EQ(shownDouble(finiteOk, finite), row.number.finite) << row.json;
    EXPECT_EQ(shown(integerOk, integer), row.number.integer) << row.json;
    EXPECT_EQ(shown(real32Ok, real32), row.number.real32) << row.json;
    EXPECT_EQ(textOk ? text : "!", row.number.text) << row.json;
    EXPECT_EQ(numberTextOk ? numberText : "!", row.number.numberText) << row.json;

    // A refusal must leave the output at its mark: -99 for numbers and "unchanged" for texts. A
    // reading that zeroes or clears its output before refusing fails here.
    EXPECT_TRUE(intOk || i == -99) << row.json;
    EXPECT_TRUE(uintOk || u == 99) << row.json;
    EXPECT_TRUE(floatOk || f == -99) << row.json;
    EXPECT_TRUE(stringOk || s == "unchanged") << row.json;
    EXPECT_TRUE(finiteOk || finite == -99) << row.json;
    EXPECT_TRUE(integerOk || integer == -99) << row.json;
    EXPECT_TRUE(real32Ok || real32 == -99) << row.json;
    EXPECT_TRUE(numberTextOk || numberText == "unchanged") << row.json;
  }
}

TEST(JsonReadingsTest, MemberReadersCheckTypesAndRanges) {
  Json::Value object;
  ASSERT_TRUE(jsontext::parseJsonObject(
      R"({"i": 7, "big": 3e10, "real": 2.9, "text": "x", "null": null})", object));
  int i = -1;
  // readIntMember takes 7 as it is, as readInt takes an integer in the table.
  EXPECT_TRUE(jsontext::readIntMember(object, "i", i));
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(jsontext::readIntMember(object, "real", i));
  EXPECT_EQ(i, 2);  // truncated toward zero
  // 3e10 does not fit an int and is refused, as readInt refuses it in the table.
  EXPECT_FALSE(jsontext::readIntMember(object, "big", i));
  EXPECT_FALSE(jsontext::readIntMember(object, "text", i));
  // An absent member reads like null: it is taken, and the output is set to 0.
  EXPECT_TRUE(jsontext::readIntMember(object, "absent", i));
  EXPECT_EQ(i, 0);
  double number = -1;
  // A null member gives 0 through readNumberMember, as null does for readNumber.
  EXPECT_TRUE(jsontext::readNumberMember(object, "null", number));
  EXPECT_EQ(number, 0);
  std::string text;
  EXPECT_TRUE(jsontext::readTextMember(object, "text", text));
  EXPECT_EQ(text, "x");
  EXPECT_FALSE(jsontext::readTextMember(object, "i", text));
  // memberOf never asserts on a value that is not an object.
  EXPECT_TRUE(jsontext::memberOf(Json::Value(5), "i").isNull());
  // An array is not an object either, so the lookup gives null rather than an element.
  EXPECT_TRUE(jsontext::memberOf(Json::Value(Json::arrayValue), "i").isNull());
}

// Values made in code can be infinite or NaN: the "as" float reading passes them on, the number
// readings that say finite refuse them.
TEST(JsonReadingsTest, NonFiniteValues) {
  for (const double real :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    // Each of +inf, -inf and a quiet NaN is wrapped in a Json::Value directly from the double.
    const Json::Value value(real);
    double number = 0;
    // readNumber passes a non-finite double through, while readFiniteNumber, readInt and readFloat
    // refuse it.
    EXPECT_TRUE(jsontext::readNumber(value, number)) << real;
    EXPECT_FALSE(jsontext::readFiniteNumber(value, number)) << real;
    int i = 0;
    EXPECT_FALSE(jsontext::readInt(value, i)) << real;
    // readAsInt refuses too, since no int holds an infinity or NaN.
    EXPECT_FALSE(jsontext::readAsInt(value, i)) << real;
    float f = 0;
    EXPECT_FALSE(jsontext::readFloat(value, f)) << real;
    EXPECT_TRUE(jsontext::readAsFloat(value, f)) << real;
    // NaN never equals itself, so the check compares isnan: a NaN input must give a NaN float, and
    // an infinite one must not.
    EXPECT_EQ(std::isnan(f), std::isnan(real)) << real;
  }
}

}  // namespace
