// CMOOSMsg: accessors by value kind, the skew test and the one-line trace.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "moos/MOOSMsg.h"

namespace {

TEST(Message, AccessorsByKind) {
  // The messages are a number with a time, a text with a time, and binary data from the Binary
  // factory. The data keeps its embedded NUL because its length is passed.
  CMOOSMsg number("NAV_X", 12.5, 1000.25);
  CMOOSMsg text("RUN", "false", 1001);
  CMOOSMsg bytes = CMOOSMsg::Binary("BLOB", std::string("a\0b", 3), 1002);
  // A default-built message counts as a number with the value 0.
  CMOOSMsg empty;
  struct Row {
    const CMOOSMsg& msg;
    bool is_double, is_string, is_binary;
    double number;
    std::string text;
  } rows[] = {
      {number, true, false, false, 12.5, ""},
      {text, false, true, false, 0.0, "false"},
      {bytes, false, false, true, 0.0, std::string("a\0b", 3)},
      {empty, true, false, false, 0.0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.msg.GetKey());
    EXPECT_EQ(row.msg.IsDouble(), row.is_double);
    EXPECT_EQ(row.msg.IsString(), row.is_string);
    EXPECT_EQ(row.msg.IsBinary(), row.is_binary);
    EXPECT_EQ(row.msg.GetDouble(), row.number);
    EXPECT_EQ(row.msg.GetString(), row.text);
  }
  text.SetSource("pTopsideLink");
  text.SetCommunity("auv");
  EXPECT_EQ(text.GetSource(), "pTopsideLink");
  EXPECT_EQ(text.GetCommunity(), "auv");
  EXPECT_EQ(number.GetTime(), 1000.25);
}

TEST(Message, SkewIsNowMinusMessageTime) {
  struct Row {
    double time, now;
    bool skewed;
  } rows[] = {{100, 100, false},  {100, 104.9, false}, {100, 105.5, true},
              {100, 95.5, false}, {100, 94, true},     {0, 1e9, true}};
  for (const Row& row : rows) {
    CMOOSMsg msg("X", 1.0, row.time);
    // Starting from NaN shows that IsSkewed writes the skew even when the message is not skewed.
    double skew = std::nan("");
    EXPECT_EQ(msg.IsSkewed(row.now, &skew), row.skewed) << row.time << " at " << row.now;
    EXPECT_DOUBLE_EQ(skew, row.now - row.time);
    EXPECT_EQ(msg.IsSkewed(row.now), row.skewed);  // the skew output is optional
  }
}

TEST(Message, TraceLineStaysOnOneLine) {
  auto with_source = [](CMOOSMsg msg) {
    msg.SetSource("pSrc");
    return msg.TraceLine();
  };
  // The line holds the time with six decimals, the source, the key and the value. Numbers are
  // printed in their shortest form, without trailing zeros.
  EXPECT_EQ(with_source(CMOOSMsg("V", 0.1, 12.5)), "12.500000 pSrc V = 0.1");
  EXPECT_EQ(with_source(CMOOSMsg("V", -3.0, 0)), "0.000000 pSrc V = -3");
  EXPECT_EQ(with_source(CMOOSMsg("V", 1e300, 0)), "0.000000 pSrc V = 1e+300");
  EXPECT_EQ(with_source(CMOOSMsg("V", std::numeric_limits<double>::quiet_NaN(), 0)),
            "0.000000 pSrc V = nan");
  // Line breaks, tabs and backslashes are escaped so the line stays unbroken; double quotes are
  // left as they are.
  EXPECT_EQ(with_source(CMOOSMsg("V", "{\n\t\"a\" : 1\r\n}\\", 1)),
            "1.000000 pSrc V = {\\n\\t\"a\" : 1\\r\\n}\\\\");
  // Other control bytes appear as \x followed by two hex digits.
  EXPECT_EQ(with_source(CMOOSMsg("V", std::string("bell\x07", 5), 1)),
            "1.000000 pSrc V = bell\\x07");
  // Binary data shows only its byte count.
  EXPECT_EQ(with_source(CMOOSMsg::Binary("V", "abcd", 1)), "1.000000 pSrc V = <4 bytes>");
}

}  // namespace
