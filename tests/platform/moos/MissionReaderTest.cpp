// The mission file reader: globals, blocks, names without regard to case, first match,
// comments, quoting, files that cannot be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ProcessSupport.h"
#include "moos/ProcessConfigReader.h"

namespace {

// The text holds every case the reader tests rely on. There are duplicate names that differ only
// in case, trailing comments, "//" inside values, quoted and half-quoted values, an empty value
// and a value containing "=". It also has flags of several forms, two blocks for one program under
// different case, and a block opened on its name's line.
const char* kMission = R"(// A mission for the reader's tests
ServerHost = localhost
ServerPort = 9000   // trailing comment
LogDir = /var/log//uuv
Url = http://example.invalid/a//b
Quoted = "  padded text  "
Half = "only one quote
Empty =
Equation = a = b = c
serverport = 1234
Flag1 = TRUE
Flag2 = 0.5
Flag3 = 0
Flag4 = yes
Big = 1e10
Negative = -7.9
Junk = 12abc

ProcessConfig = ANTLER
{
  MSBetweenLaunches = 200
  Run = MOOSDB @ NewConsole = false
  Run = pA @ NewConsole = false ~ pB   // aliased
}

ProcessConfig = pA {
  AppTick = 4
	CommsTick	=	8
  // a comment line
  Text = "quoted value"

  Path = a//b
  LogDir = /inside/block
}

processconfig = PA
{
  AppTick = 99
}
)";

class MissionReader : public ::testing::Test {
 protected:
  // Each test gets a fresh reader loaded with the same text, so a setting changed in one test,
  // such as quoting, does not reach another.
  void SetUp() override { m_Reader.SetText(kMission); }
  CProcessConfigReader m_Reader;
};

TEST_F(MissionReader, GlobalTextValues) {
  // Rows give a key and the value GetValue should report. The search covers the whole file, so
  // keys set only inside a block are found too.
  struct Row {
    const char* key;
    const char* expected;
  } rows[] = {
      {"ServerHost", "localhost"},
      {"SERVERHOST", "localhost"},             // case does not matter
      {"ServerPort", "9000"},                  // first match; comment stripped
      {"LogDir", "/var/log//uuv"},             // "//" inside a word is no comment
      {"Url", "http://example.invalid/a//b"},  //
      {"Quoted", "\"  padded text  \""},       // verbatim by default
      {"Half", "\"only one quote"},            //
      {"Empty", ""},                           //
      {"Equation", "a = b = c"},               // split at the first "="
      {"AppTick", "4"},                        // the whole file, blocks included
      {"CommsTick", "8"},                      // tabs are blanks
  };
  for (const Row& row : rows) {
    // The value starts non-empty, so the Empty row proves that an empty string was really written.
    std::string value = "unchanged";
    EXPECT_TRUE(m_Reader.GetValue(row.key, value)) << row.key;
    EXPECT_EQ(value, row.expected) << row.key;
  }
  std::string value = "unchanged";
  EXPECT_FALSE(m_Reader.GetValue("Absent", value));
  EXPECT_EQ(value, "unchanged");
  // The words of a comment line are not a key.
  EXPECT_FALSE(m_Reader.GetValue("a comment line", value));
}

TEST_F(MissionReader, VerbatimQuotingOffStripsOnePairOfQuotes) {
  // With verbatim quoting off, a value wrapped in a pair of quotes loses them but keeps its inner
  // blanks, while a single opening quote stays. The setting applies to block parameters too.
  m_Reader.EnableVerbatimQuoting(false);
  std::string value;
  ASSERT_TRUE(m_Reader.GetValue("Quoted", value));
  EXPECT_EQ(value, "  padded text  ");
  ASSERT_TRUE(m_Reader.GetValue("Half", value));
  EXPECT_EQ(value, "\"only one quote");
  ASSERT_TRUE(m_Reader.GetConfigurationParam("pA", "Text", value));
  EXPECT_EQ(value, "quoted value");
}

TEST_F(MissionReader, NumbersAndFlags) {
  double number = -1;
  EXPECT_TRUE(m_Reader.GetValue("Big", number));
  EXPECT_EQ(number, 1e10);
  float single = -1;
  EXPECT_TRUE(m_Reader.GetValue("Negative", single));
  EXPECT_FLOAT_EQ(single, -7.9f);
  int whole = -1;
  EXPECT_TRUE(m_Reader.GetValue("ServerPort", whole));
  EXPECT_EQ(whole, 9000);
  whole = 5;
  EXPECT_FALSE(m_Reader.GetValue("Big", whole));  // out of range for an int: unchanged
  EXPECT_EQ(whole, 5);
  number = 3;
  EXPECT_FALSE(m_Reader.GetValue("ServerHost", number));  // not a number: unchanged
  EXPECT_EQ(number, 3);
  // An empty value is not a number either.
  EXPECT_FALSE(m_Reader.GetValue("Empty", number));

  struct Row {
    const char* key;
    bool expected;
  } flags[] = {{"Flag1", true}, {"Flag2", true}, {"Flag3", false}, {"Flag4", false}};
  for (const Row& row : flags) {
    bool flag = !row.expected;
    EXPECT_TRUE(m_Reader.GetValue(row.key, flag)) << row.key;
    EXPECT_EQ(flag, row.expected) << row.key;
  }
  // A missing key leaves the flag as it was.
  bool untouched = true;
  EXPECT_FALSE(m_Reader.GetValue("NoSuchFlag", untouched));
  EXPECT_TRUE(untouched);
}

TEST_F(MissionReader, BlocksComeWholeInFileOrder) {
  STRING_LIST lines;
  ASSERT_TRUE(m_Reader.GetConfiguration("pa", lines));  // first block wins, any case
  // Block lines are trimmed at both ends, blank and comment-only lines are left out, and trailing
  // comments are cut. Tabs, quotes and "//" inside a line stay.
  std::vector<std::string> expected = {"AppTick = 4", "CommsTick\t=\t8", "Text = \"quoted value\"",
                                       "Path = a//b", "LogDir = /inside/block"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), expected);

  ASSERT_TRUE(m_Reader.GetConfiguration("ANTLER", lines));
  expected = {"MSBetweenLaunches = 200", "Run = MOOSDB @ NewConsole = false",
              "Run = pA @ NewConsole = false ~ pB"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), expected);

  // A failed lookup empties the list rather than leaving stale lines in it.
  lines = {"stale"};
  EXPECT_FALSE(m_Reader.GetConfiguration("pMissing", lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(m_Reader.GetConfiguration("", lines));

  std::string value;
  // Parameter names inside a block also ignore case, and the block's LogDir is found instead of
  // the global one.
  ASSERT_TRUE(m_Reader.GetConfigurationParam("pA", "logdir", value));
  EXPECT_EQ(value, "/inside/block");
  // A global value is not found through a block lookup.
  EXPECT_FALSE(m_Reader.GetConfigurationParam("pA", "ServerHost", value));
}

TEST(MissionReaderFiles, FilesThatCannotBeReadAndEmptyNames) {
  CProcessConfigReader reader;
  // An empty file name is accepted as a mission with nothing in it.
  EXPECT_TRUE(reader.SetFile(""));  // no mission: an empty configuration
  std::string value;
  EXPECT_FALSE(reader.GetValue("ServerHost", value));

  reader.SetText("Key = stale\n");
  // A failed SetFile discards the text set before it, so later lookups find nothing.
  EXPECT_FALSE(reader.SetFile("/nonexistent/dir/mission.moos"));
  EXPECT_FALSE(reader.GetValue("Key", value));  // nothing left of the earlier text

  std::string folder = testsupport::MakeTempDir();
  // An existing directory is still refused.
  EXPECT_FALSE(reader.SetFile(folder));  // a folder is no mission file
  rmdir(folder.c_str());

  // The file uses CRLF line ends, which must leave no carriage return in values or block lines.
  std::string path = testsupport::WriteTempFile(
      "Key = from file\r\nProcessConfig = pB\r\n{\r\n"
      "  X = 1\r\n}\r\n",
      ".moos++");
  ASSERT_TRUE(reader.SetFile(path));
  ASSERT_TRUE(reader.GetValue("Key", value));
  EXPECT_EQ(value, "from file");  // line ends of either kind
  STRING_LIST lines;
  ASSERT_TRUE(reader.GetConfiguration("pB", lines));
  EXPECT_EQ(lines, STRING_LIST({"X = 1"}));
  unlink(path.c_str());
}

}  // namespace
