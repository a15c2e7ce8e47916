/*
 * Tests how the app picks its reference origin and keeps the origin file up to date. At start-up,
 * the JSON file named by llaOriginPath is used only when it holds a valid position; otherwise the
 * LongOrigin/LatOrigin/AltOrigin globals are used. A uMission_origin_cmd mail sets the origin and
 * rewrites that file. Each test starts the app through the fixture, may mail a command, and then
 * checks both the estimated-state snapshot and the file in the scratch directory.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "HullLinkFixture.h"
#include "JsonText.h"

namespace {

// Fallback globals whose values (121.5, 31.25, -3) differ from every file value, so a fallback is
// visible in the snapshot.
const char* const kGlobals = "LongOrigin = 121.5\nLatOrigin = 31.25\nAltOrigin = -3\n";

class HullLinkOrigin : public HullLinkFixture {
 protected:
  std::string originFile() { return scratchDir() + "/origin.json"; }
  // The temporary stream truncates the file and closes it at the end of the statement, so the
  // whole text is on disk before the next start reads it.
  void writeOrigin(const std::string& text) { std::ofstream(originFile()) << text; }
  // The path line comes first and the globals follow it, so one mission carries both the file and
  // its fallback.
  void startWithFile(const std::string& extra = kGlobals) {
    start("llaOriginPath = " + originFile() + "\n" + extra);
  }
  // Exact float comparison holds because the expected values are either exactly representable
  // (120.25, -31.5) or the same float literals the app stores.
  void expectOrigin(float lon, float lat, float alt) {
    const EstimatedState s = app->estimatedStateSnapshot();
    EXPECT_EQ(s.referenceLon, lon);
    EXPECT_EQ(s.referenceLat, lat);
    EXPECT_EQ(s.referenceAltitude, alt);
  }
  // Counts every directory entry, whatever its kind, so a leftover file of any name raises the
  // count.
  size_t filesInScratch() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratchDir())) {
      (void)entry;
      ++count;
    }
    return count;
  }
};

TEST_F(HullLinkOrigin, StartUpTakesTheFileOnlyWhenItHoldsAValidPosition) {
  // lon and lat default to the values most file cases use; AltOrigin is expected to be 3.5
  // whenever the file is taken.
  struct Case {
    const char* content;  // nullptr: no file
    bool fromFile;
    float lon = 1.5f, lat = 2.5f;  // when taken from the file
  };
  // 50000 nested open brackets: the start-up read must reject this without failing the process.
  const std::string deep(50000, '[');
  // Files that lack a member, give one the wrong type or null, are not an object, are truncated,
  // empty or too deep all fall back. An extra member such as TaskName does not. The last case
  // shows the limits are inclusive (lon 180, lat -90).
  const Case cases[] = {
      {nullptr, false},
      {R"({"LongOrigin": 1.5, "LatOrigin": 2.5, "AltOrigin": 3.5, "TaskName": "t"})", true},
      {R"({"LongOrigin": 1.5, "LatOrigin": 2.5, "AltOrigin": 3.5})", true},
      {R"({"LongOrigin": 1.5, "LatOrigin": 2.5})", false},
      {R"({"LongOrigin": 1.5, "LatOrigin": 2.5, "AltOrigin": "3.5"})", false},
      {R"({"LongOrigin": 1.5, "LatOrigin": null, "AltOrigin": 3.5})", false},
      {R"([1.5, 2.5, 3.5])", false},
      {R"("LongOrigin")", false},
      {"{", false},
      {"", false},
      {deep.c_str(), false},
      // Values that are no position count as a file that does not parse.
      {R"({"LongOrigin": 1.5, "LatOrigin": 100, "AltOrigin": 3.5})", false},
      {R"({"LongOrigin": -180.5, "LatOrigin": 2.5, "AltOrigin": 3.5})", false},
      {R"({"LongOrigin": 1.5, "LatOrigin": 2.5, "AltOrigin": 1e39})", false},
      {R"({"LongOrigin": 180, "LatOrigin": -90, "AltOrigin": 3.5})", true, 180, -90},
  };
  for (const Case& c : cases) {
    // The text is cut to 80 characters so that the 50000-bracket case keeps the trace short.
    SCOPED_TRACE(c.content == nullptr ? "no file" : std::string(c.content).substr(0, 80));
    // The file from the previous case is removed so that the nullptr case really starts without a
    // file.
    std::filesystem::remove(originFile());
    if (c.content != nullptr) writeOrigin(c.content);
    startWithFile();
    if (c.fromFile) {
      expectOrigin(c.lon, c.lat, 3.5f);
    } else {
      expectOrigin(121.5f, 31.25f, -3.0f);
    }
    // The path is kept whether or not the file's content was used.
    EXPECT_EQ(app->originPath(), originFile());
  }
}

// Rejected globals set none of the three values: even the valid LongOrigin 121.5 is dropped,
// leaving zeros. Exactly one error line names the origin, and conversion still yields numeric
// north and east.
TEST_F(HullLinkOrigin, GlobalsThatAreNoPositionAreNotUsed) {
  for (const char* globals : {"LongOrigin = 121.5\nLatOrigin = 100\nAltOrigin = 0\n",
                              "LongOrigin = nan\nLatOrigin = 31.25\n",
                              "LongOrigin = 121.5\nLatOrigin = 31.25\nAltOrigin = 1e39\n"}) {
    testing::internal::CaptureStderr();
    start(globals);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << globals << errors;
    EXPECT_NE(errors.find("origin"), std::string::npos) << errors;
    expectOrigin(0, 0, 0);
    Json::Value record;
    app->convertEmbeddedFormat(record);
    EXPECT_TRUE(record["north"].isDouble() && record["east"].isDouble()) << globals;
  }
}

// Each global is read on its own: LatOrigin is used while the absent ones stay 0. Without
// llaOriginPath the path is empty.
TEST_F(HullLinkOrigin, AbsentGlobalsLeaveZeros) {
  start("LatOrigin = 12.5\n");
  expectOrigin(0, 12.5f, 0);
  EXPECT_EQ(app->originPath(), "");
}

TEST_F(HullLinkOrigin, CommandCreatesTheFileWithExactlyTheFourMembers) {
  startWithFile();
  ASSERT_TRUE(mail(
      {str("uMission_origin_cmd", R"({"lon": 120.25, "lat": -31.5, "alt": 2.5, "task": "T1"})")}));
  expectOrigin(120.25f, -31.5f, 2.5f);
  // Members come out sorted with tab indentation, and the command's "task" is stored as TaskName.
  EXPECT_EQ(testsupport::ReadFile(originFile()),
            "{\n\t\"AltOrigin\" : 2.5,\n\t\"LatOrigin\" : -31.5,\n\t\"LongOrigin\" : 120.25,\n"
            "\t\"TaskName\" : \"T1\"\n}\n");
  EXPECT_EQ(filesInScratch(), 1u) << "no temporary file is left beside it";
}

// 31.2 and 121.4 are not exact in float. The file holds the float widened to double (31.2f is
// about 31.2000007629), not the mailed double.
TEST_F(HullLinkOrigin, ValuesAreStoredInSinglePrecision) {
  startWithFile();
  ASSERT_TRUE(mail({str("uMission_origin_cmd", R"({"lon": 121.4, "lat": 31.2, "alt": 0})")}));
  Json::Value content;
  ASSERT_TRUE(jsontext::readJsonObjectFile(originFile(), content));
  EXPECT_EQ(content["LatOrigin"].asDouble(), static_cast<double>(31.2f));
  EXPECT_EQ(content["LongOrigin"].asDouble(), static_cast<double>(121.4f));
  // An altitude of 0 is still written as a real number, not as an integer.
  EXPECT_TRUE(content["AltOrigin"].isDouble());
  EXPECT_EQ(content["TaskName"].asString(), "") << "a missing task is an empty text";
}

// The command merges into the existing object: unrelated members survive and only the four origin
// members are replaced.
TEST_F(HullLinkOrigin, CommandKeepsTheFilesOtherMembers) {
  writeOrigin(R"({"Operator": "ann", "LongOrigin": 1, "Extra": [1, 2], "TaskName": "old"})");
  startWithFile();
  ASSERT_TRUE(
      mail({str("uMission_origin_cmd", R"({"lon": 10.5, "lat": 20.5, "alt": 1, "task": "new"})")}));
  Json::Value content;
  ASSERT_TRUE(jsontext::readJsonObjectFile(originFile(), content));
  EXPECT_EQ(content.getMemberNames(),
            (std::vector<std::string>{"AltOrigin", "Extra", "LatOrigin", "LongOrigin", "Operator",
                                      "TaskName"}));
  EXPECT_EQ(content["Operator"].asString(), "ann");
  EXPECT_EQ(content["Extra"].size(), 2u);
  EXPECT_EQ(content["LongOrigin"].asDouble(), 10.5);
  EXPECT_EQ(content["TaskName"].asString(), "new");
}

// A file that is not a JSON object, or does not parse, is replaced by an object holding only the
// four members.
TEST_F(HullLinkOrigin, AFileThatIsNotAnObjectIsRewrittenFromEmpty) {
  for (const char* content : {"[1, 2, 3]", "\"text\"", "{ broken"}) {
    writeOrigin(content);
    startWithFile();
    ASSERT_TRUE(mail({str("uMission_origin_cmd", R"({"lon": 1, "lat": 2, "alt": 3})")}));
    Json::Value read;
    ASSERT_TRUE(jsontext::readJsonObjectFile(originFile(), read)) << content;
    EXPECT_EQ(read.getMemberNames(),
              (std::vector<std::string>{"AltOrigin", "LatOrigin", "LongOrigin", "TaskName"}));
  }
}

// An out-of-range command makes mail return false with one parse error line, and leaves both the
// file bytes and the origin unchanged. A missing alt becomes 0.
TEST_F(HullLinkOrigin, ARefusedOriginLeavesTheFileAndTheOriginAlone) {
  startWithFile();
  ASSERT_TRUE(mail({str("uMission_origin_cmd", R"({"lon": 1, "lat": 2, "alt": 3})")}));
  const std::string before = testsupport::ReadFile(originFile());
  for (const char* text : {R"({"lon": 1, "lat": 95, "alt": 3})", R"({"lon": -200, "lat": 2})",
                           R"({"lon": 1e300, "lat": 2})"}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mail({str("uMission_origin_cmd", text)}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to parse JSON string.\n");
    EXPECT_EQ(testsupport::ReadFile(originFile()), before) << text;
    expectOrigin(1, 2, 3);
  }
  // The limits themselves are valid.
  EXPECT_TRUE(mail({str("uMission_origin_cmd", R"({"lon": -180, "lat": 90})")}));
  expectOrigin(-180, 90, 0);
}

// Writing into a folder that does not exist fails with one error line, yet the origin still takes
// the new values and the folder is not created.
TEST_F(HullLinkOrigin, AFailedWriteIsReportedAndTheOriginStillChanges) {
  start("llaOriginPath = " + scratchDir() + "/missing-folder/origin.json\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(mail({str("uMission_origin_cmd", R"({"lon": 5, "lat": 6, "alt": 7})")}));
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("origin file"), std::string::npos) << errors;
  expectOrigin(5, 6, 7);
  EXPECT_FALSE(std::filesystem::exists(scratchDir() + "/missing-folder"));
}

// Replacing the file goes through the link: the link remains, its target gets the new content and
// keeps its owner-only mode.
TEST_F(HullLinkOrigin, ReplacingTheFileKeepsItsModeAndFollowsALink) {
  namespace fs = std::filesystem;
  const std::string target = scratchDir() + "/kept-origin.json";
  std::ofstream(target) << R"({"LongOrigin": 1, "LatOrigin": 2, "AltOrigin": 3})";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(target, originFile());
  startWithFile();
  ASSERT_TRUE(mail({str("uMission_origin_cmd", R"({"lon": 4, "lat": 5, "alt": 6, "task": "T"})")}));
  EXPECT_TRUE(fs::is_symlink(originFile())) << "the link stays";
  Json::Value content;
  ASSERT_TRUE(jsontext::readJsonObjectFile(target, content));
  EXPECT_EQ(content["LongOrigin"].asDouble(), 4) << "the link's target holds the new origin";
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// The second start reads the file written by the first run's command, and its values win over the
// globals.
TEST_F(HullLinkOrigin, TheNextStartReadsTheWrittenOrigin) {
  startWithFile();
  ASSERT_TRUE(mail({str("uMission_origin_cmd", R"({"lon": 7.25, "lat": 8.5, "alt": -1})")}));
  startWithFile();
  expectOrigin(7.25f, 8.5f, -1);
}

}  // namespace
