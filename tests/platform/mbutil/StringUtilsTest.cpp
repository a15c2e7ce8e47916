/*
 * Checks the string helpers used on mission and status text. They test prefixes and suffixes,
 * convert ASCII case, trim blank ends, split at the first separator, split a list into items, and
 * look up a key in a key=value list. Most tests are tables whose rows carry the input and every
 * expected output, so a new case is one more row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mbutil/MBUtils.h"

namespace {

// One row for strBegins and strEnds: the text, the affix, whether case counts, and the expected
// result of each call.
struct AffixCase {
  std::string text;
  std::string part;
  bool case_sensitive;
  bool begins;
  bool ends;
};

TEST(StrBeginsEnds, Table) {
  // An empty part begins and ends any text, even an empty one. A part longer than the text matches
  // neither way. Only the case flag decides whether ".MOOS" ends with ".moos".
  const std::vector<AffixCase> cases = {
      {"mission.moos", "mission", true, true, false},
      {"mission.moos", ".moos", true, false, true},
      {"mission.MOOS", ".moos", true, false, false},
      {"mission.MOOS", ".moos", false, false, true},
      {"--ALIAS=x", "--alias=", false, true, false},
      {"abc", "", true, true, true},
      {"", "", true, true, true},
      {"", "a", true, false, false},
      {"ab", "abc", true, false, false},  // part longer than the text
      {"abc", "abc", true, true, true},
  };
  for (const AffixCase& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.part);
    EXPECT_EQ(strBegins(c.text, c.part, c.case_sensitive), c.begins);
    EXPECT_EQ(strEnds(c.text, c.part, c.case_sensitive), c.ends);
  }
}

TEST(CaseConversion, AsciiOnlyAndWholeString) {
  EXPECT_EQ(toupper("pDriveLoop_2"), "PDRIVELOOP_2");
  EXPECT_EQ(tolower("Watch_ALL"), "watch_all");
  EXPECT_EQ(toupper(""), "");
  // Bytes outside ASCII letters stay as they are (UTF-8 "é" and a high byte).
  EXPECT_EQ(toupper("caf\xc3\xa9\xff"), "CAF\xc3\xa9\xff");
  // The length-taking constructor keeps the embedded NUL, so this shows the conversion runs past a
  // zero byte to the end of the string.
  EXPECT_EQ(tolower(std::string("A\0B", 3)), std::string("a\0b", 3));
}

TEST(StripBlankEnds, Table) {
  // Only blanks and tabs are trimmed: a trailing newline stays, and an all-blank string becomes
  // empty.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  a b  ", "a b"}, {"\t a\t", "a"}, {"", ""}, {" \t ", ""}, {"x", "x"}, {"a\n", "a\n"},
  };
  // The brackets make leading and trailing blanks visible in a failure message.
  for (const auto& [in, out] : cases) EXPECT_EQ(stripBlankEnds(in), out) << "[" << in << "]";
}

TEST(StrContainsWhite, Table) {
  EXPECT_TRUE(strContainsWhite("a b"));
  EXPECT_TRUE(strContainsWhite("a\tb"));
  EXPECT_FALSE(strContainsWhite("ab"));
  EXPECT_FALSE(strContainsWhite(""));
}

// One row for biteString and biteStringX: the input, the separator, and the front and remainder
// each should give. The X variant also trims blanks from both parts.
struct BiteCase {
  std::string text;
  char separator;
  std::string front;
  std::string rest;
  std::string front_x;
  std::string rest_x;
};

TEST(BiteString, Table) {
  const std::vector<BiteCase> cases = {
      {"key = value", '=', "key ", " value", "key", "value"},
      {"a=b=c", '=', "a", "b=c", "a", "b=c"},
      {"no separator ", '=', "no separator ", "", "no separator", ""},
      {"=lead", '=', "", "lead", "", "lead"},
      {"trail=", '=', "trail", "", "trail", ""},
      {"", '=', "", "", "", ""},
      {" pA @ NewConsole = false ~ pB ", '@', " pA ", " NewConsole = false ~ pB ", "pA",
       "NewConsole = false ~ pB"},
  };
  for (const BiteCase& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    // biteString rewrites its argument to the remainder, so each variant gets its own fresh copy
    // of the input.
    std::string text = c.text;
    EXPECT_EQ(biteString(text, c.separator), c.front);
    EXPECT_EQ(text, c.rest);
    text = c.text;
    EXPECT_EQ(biteStringX(text, c.separator), c.front_x);
    EXPECT_EQ(text, c.rest_x);
  }
}

TEST(ParseString, Table) {
  using Items = std::vector<std::string>;
  // Only one trailing empty item is dropped and earlier empty items are kept, so "," gives one
  // empty item and ",," gives two.
  const std::vector<std::pair<std::string, Items>> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,b,", {"a", "b"}},  // one trailing empty item dropped
      {"a,b,,", {"a", "b", ""}},
      {",a", {"", "a"}},
      {",", {""}},
      {",,", {"", ""}},
      {" a , b ", {" a ", " b "}},  // items are not trimmed
  };
  for (const auto& [text, items] : cases) EXPECT_EQ(parseString(text, ','), items) << text;
}

TEST(TokStringParse, Table) {
  const std::string status = "AppErrorFlag=false,Uptime=12.5,cpuload=3.25,MOOSName=pHullLink";
  // Rows give the text, the key and the expected value. An absent key, an item without "=" and an
  // empty value all give "", so the result alone cannot tell them apart.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {status, "MOOSName", "pHullLink"},
      {status, "cpuload", "3.25"},
      {status, "CPULOAD", ""},  // keys compare exactly
      {status, "absent", ""},
      {"", "a", ""},
      {"a = 1 , b = 2", "b", "2"},  // key and value trimmed
      {"a=1,a=2", "a", "1"},        // first match wins
      {"a=x=y", "a", "x=y"},        // split at the first pair separator
      {"flag,a=1", "flag", ""},     // an item without "=" has no value
      {"a=,b=2", "a", ""},
  };
  for (const auto& [text, key, value] : cases) {
    EXPECT_EQ(tokStringParse(text, key, ',', '='), value) << text << " / " << key;
  }
}

}  // namespace
