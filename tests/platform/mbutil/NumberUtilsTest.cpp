/*
 * Checks the number helpers against tables of inputs. It covers which texts isNumber accepts,
 * fixed-decimal and trimmed double formatting, wrapping angles into (-180, 180] and [0, 360), and
 * VarDataPair's text and number payloads. Each table test loops over its rows and tags a failure
 * with the input, so the output alone shows which row broke.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mbutil/AngleUtils.h"
#include "mbutil/MBUtils.h"
#include "mbutil/VarDataPair.h"

namespace {

TEST(IsNumber, Table) {
  // Rows pair a text with whether isNumber accepts it by default. Blanks and tabs around a number
  // are allowed. A lone sign, point or exponent marker is refused, and so are hexadecimal, nan,
  // inf and a comma as decimal separator.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0", true},      {"-12", true},   {"+3.5", true},     {".5", true},   {"5.", true},
      {"1e3", true},    {"1E-3", true},  {"-2.5e+10", true}, {" 42 ", true}, {"\t7\t", true},
      {"", false},      {" ", false},    {"-", false},       {"+", false},   {".", false},
      {"-.", false},    {"1e", false},   {"1e+", false},     {"e3", false},  {"1.2.3", false},
      {"12abc", false}, {"0x10", false}, {"--1", false},     {"1 2", false}, {"nan", false},
      {"inf", false},   {"1,5", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(isNumber(text), expected) << text;
  // With the second argument false, a blank on either side makes the text no number, while the
  // bare digits still pass.
  EXPECT_FALSE(isNumber(" 42", false));
  EXPECT_FALSE(isNumber("42 ", false));
  EXPECT_TRUE(isNumber("42", false));
}

TEST(DoubleToString, Table) {
  // doubleToString always prints exactly the given number of decimals. doubleToStringX then drops
  // trailing zeros and a bare point, and prints negative zero as "0".
  const std::vector<std::tuple<double, int, std::string, std::string>> cases = {
      // value, decimals, doubleToString, doubleToStringX
      {2.5, 3, "2.500", "2.5"},      {3.0, 3, "3.000", "3"},
      {0.0, 2, "0.00", "0"},         {-0.0, 2, "-0.00", "0"},
      {-0.0001, 3, "-0.000", "0"},  // rounds to -0
      {-1.25, 1, "-1.2", "-1.2"},   // an exact binary half rounds to even
      {100.0, 2, "100.00", "100"},  // zeros before the point stay
      {120.0, 0, "120", "120"},     // no point: nothing stripped
      {31.2, 5, "31.20000", "31.2"}, {1.23456789, 5, "1.23457", "1.23457"},
      {12.5, -4, "12", "12"},  // decimals clamped to 0
  };
  for (const auto& [value, digits, fixed, trimmed] : cases) {
    SCOPED_TRACE(fixed);
    EXPECT_EQ(doubleToString(value, digits), fixed);
    EXPECT_EQ(doubleToStringX(value, digits), trimmed);
  }
}

TEST(DoubleToString, ExtremesStayBounded) {
  const double big = std::numeric_limits<double>::max();
  // Ninety-nine decimals are requested, but the expected length shows they are capped at 15, while
  // all 309 integer digits of the largest double are written.
  const std::string text = doubleToString(-big, 99);
  EXPECT_EQ(text.size(), 1 + 309 + 1 + 15u);  // sign, integer digits, point, 15 decimals
  // Non-finite values come out as their short names, whatever the number of decimals.
  EXPECT_EQ(doubleToString(std::nan(""), 2), "nan");
  EXPECT_EQ(doubleToStringX(-std::numeric_limits<double>::infinity(), 2), "-inf");
}

TEST(Angles, WrapTable) {
  // angle180 sends -180 to 180 and 181 to -179. angle360 sends -0.5 to 359.5, and 540 to 180 in
  // both.
  const std::vector<std::tuple<double, double, double>> cases = {
      // input, angle180, angle360
      {0, 0, 0},        {180, 180, 180},   {-180, 180, 180},    {181, -179, 181},
      {-181, 179, 179}, {360, 0, 0},       {-360, 0, 0},        {540, 180, 180},
      {-540, 180, 180}, {720.5, 0.5, 0.5}, {-0.5, -0.5, 359.5}, {359.999, -0.001, 359.999},
  };
  for (const auto& [in, wrapped180, wrapped360] : cases) {
    SCOPED_TRACE(in);
    EXPECT_NEAR(angle180(in), wrapped180, 1e-9);
    EXPECT_NEAR(angle360(in), wrapped360, 1e-9);
  }
}

TEST(Angles, RangeEdgesHoldExactly) {
  // A tiny negative angle plus 360 rounds to 360; the result must still be inside [0, 360).
  EXPECT_EQ(angle360(-1e-20), 0.0);
  // At -1e-12 the sum stays just below 360, so only the range is asserted there, not an exact
  // value.
  EXPECT_EQ(angle360(-1e-14), 0.0);
  EXPECT_LT(angle360(-1e-12), 360.0);
  EXPECT_EQ(angle180(-1e-20), -1e-20);  // keeps its precision
  // Huge magnitudes and both boundary values must also land inside each range.
  for (double in : {-1e15, -1e9 - 0.25, -180.0, 180.0, 1e9 + 0.25, 1e18}) {
    EXPECT_GT(angle180(in), -180.0) << in;
    EXPECT_LE(angle180(in), 180.0) << in;
    EXPECT_GE(angle360(in), 0.0) << in;
    EXPECT_LT(angle360(in), 360.0) << in;
    // Both name the same direction.
    const double gap = angle360(in) - angle180(in);
    // The results match when angle180 is in [0, 180] and differ by exactly 360 when it is
    // negative; any other gap names a different direction.
    EXPECT_TRUE(gap == 0.0 || gap == 360.0) << in;
  }
  // Infinity and NaN have no wrapped value, so both functions return NaN.
  EXPECT_TRUE(std::isnan(angle180(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(angle360(std::nan(""))));
}

TEST(VarDataPair, TextAndNumberPairs) {
  // A text pair reports 0 as its number, and a number pair reports an empty text. An empty string
  // still counts as text, while a default-built pair does not.
  const VarDataPair text("PID_STALE", "Stale DesHdg:2.5");
  EXPECT_EQ(text.get_var(), "PID_STALE");
  EXPECT_TRUE(text.is_string());
  EXPECT_EQ(text.get_sdata(), "Stale DesHdg:2.5");
  EXPECT_EQ(text.get_ddata(), 0.0);

  const VarDataPair number("DESIRED_THRUST", 42);
  EXPECT_FALSE(number.is_string());
  EXPECT_EQ(number.get_ddata(), 42.0);
  EXPECT_EQ(number.get_sdata(), "");

  const VarDataPair empty_text("X", "");
  EXPECT_TRUE(empty_text.is_string());
  EXPECT_FALSE(VarDataPair().is_string());
}

}  // namespace
