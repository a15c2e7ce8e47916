// The log book without sockets: the walk of the log tree, confined paths, request reading and
// deletion.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ConfinedPath.h"
#include "JsonText.h"
#include "LogBook.h"
#include "ProcessSupport.h"

namespace {

namespace fs = std::filesystem;

// No set-point kind is named, so desired.csv never appears in a listing; index 3 is the fault
// kind, used below.
const topsidelink::LogFileNames kNames = {{"auv", "auv.csv"},
                                          {"mission", "mission.csv"},
                                          {"command", "command.csv"},
                                          {"fault", "fault.csv"}};

// A log tree: one run with all five files, a stray file at level 2, a symbolic link to a run
// directory, a run holding only the set-point log, and a FIFO named like a log file.
class LogTree : public ::testing::Test {
 protected:
  // root ends in a slash; the four sizes 1000, 7, 0 and 70000 are what the listing test expects.
  void SetUp() override {
    top = testsupport::MakeTempDir();
    root = top + "/logs/";
    run = root + "alpha/2023-11-16/103058/";
    fs::create_directories(run);
    write(run + "auv.csv", std::string(1000, 'a'));
    write(run + "mission.csv", "mission");
    write(run + "command.csv", "");
    write(run + "fault.csv", std::string(70000, 'f'));
    write(run + "desired.csv", "set-points");
    write(root + "alpha/stray.txt", "stray");
    fs::create_directories(top + "/elsewhere/run");
    write(top + "/elsewhere/run/auv.csv", "outside");
    write(top + "/elsewhere/secret.csv", "secret");
    // A run directory reached only through a link, pointing outside the log tree.
    fs::create_directory_symlink(top + "/elsewhere/run", root + "alpha/2023-11-16/linked");
    fs::create_directories(root + "alpha/2023-11-17/090000");
    // A run holding only desired.csv, which matches no kind in kNames, so it lists nothing.
    write(root + "alpha/2023-11-17/090000/desired.csv", "only set-points");
    fs::create_directories(root + "alpha/2023-11-17/100000");
    // A FIFO named like a log file; the test needs it to exist, hence the assertion.
    ASSERT_EQ(mkfifo((root + "alpha/2023-11-17/100000/auv.csv").c_str(), 0644), 0);
    // A link inside the real run that points at a file outside the tree.
    fs::create_symlink(top + "/elsewhere/secret.csv", run + "link.csv");
  }
  void TearDown() override { fs::remove_all(top); }

  static void write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  std::string top, root, run;
};

// Only the 103058 run is listed: the linked run, the set-point run, the FIFO, the stray file and
// link.csv all stay out.
TEST_F(LogTree, ListGivesTheRegularLogFilesOfEachRunByKind) {
  Json::Value expected;
  const std::string key = "alpha/2023-11-16/103058";
  for (const auto& [kind, size] : std::vector<std::pair<std::string, double>>{
           {"auv", 1000}, {"mission", 7}, {"command", 0}, {"fault", 70000}}) {
    expected[key][kind]["file"] = kind + ".csv";
    expected[key][kind]["size"] = size;
  }
  const Json::Value list = topsidelink::listLogFiles(root, kNames);
  EXPECT_EQ(list, expected) << jsontext::writeJsonText(list);
  // Even a zero size is held as a double rather than an integer.
  EXPECT_TRUE(list[key]["command"]["size"].isDouble());

  // A kind without a file name matches nothing.
  topsidelink::LogFileNames withoutFault = kNames;
  // Clearing the fault file name makes the fault kind match nothing.
  withoutFault[3].second.clear();
  EXPECT_FALSE(topsidelink::listLogFiles(root, withoutFault)[key].isMember("fault"));
}

// Both an empty directory and a missing one give JSON null rather than an empty object.
TEST_F(LogTree, AnEmptyTreeListsAsNull) {
  const std::string empty = top + "/empty/";
  fs::create_directories(empty);
  EXPECT_EQ(jsontext::writeJsonText(topsidelink::listLogFiles(empty, kNames)), "null");
  EXPECT_EQ(jsontext::writeJsonText(topsidelink::listLogFiles(top + "/missing/", kNames)), "null");
}

// Only the two plain paths, one with doubled slashes and ".", are allowed; a ".." is refused even
// when the path would end up inside the root.
TEST_F(LogTree, OnlyRegularFilesInsideTheRootOpenOrGetRemoved) {
  fs::create_directories(run + "sub");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"alpha/2023-11-16/103058/auv.csv", true},
      {"alpha//2023-11-16/./103058/mission.csv", true},
      {"/etc/passwd", false},
      {"alpha/../../elsewhere/secret.csv", false},
      {"alpha/2023-11-16/103058/../103058/auv.csv", false},
      {"alpha/2023-11-16/103058/link.csv", false},  // a link to a file outside
      {"alpha/2023-11-16/linked/auv.csv", false},   // through a linked directory
      {"alpha/2023-11-17/100000/auv.csv", false},   // a FIFO
      {"alpha/2023-11-16/103058/sub", false},       // a directory
      {"alpha/2023-11-16/103058", false},           // the run directory itself
      {std::string("alpha/2023-11-16/103058/auv.csv\0x", 33), false},
      {"alpha/2023-11-16/103058/none.csv", false},
      {"", false},
  };
  for (const auto& [relative, allowed] : cases) {
    SCOPED_TRACE(relative);
    // openConfined fills status for the file it opens, so an opened descriptor must be a regular
    // file.
    struct stat status {};
    const int fd = topsidelink::openConfined(root, relative, status);
    EXPECT_EQ(fd >= 0, allowed);
    if (fd >= 0) {
      EXPECT_TRUE(S_ISREG(status.st_mode));
      close(fd);
    }
  }
  // Removal follows the same rule; the descriptors opened above are already closed.
  for (const auto& [relative, allowed] : cases) {
    SCOPED_TRACE(relative);
    EXPECT_EQ(topsidelink::removeConfined(root, relative), allowed);
  }
  // Only the two allowed files are gone; the directory, the outside file, the link itself, the
  // file behind the linked directory and the FIFO all remain.
  EXPECT_FALSE(fs::exists(run + "auv.csv"));
  EXPECT_FALSE(fs::exists(run + "mission.csv"));
  EXPECT_TRUE(fs::is_directory(run + "sub"));
  EXPECT_TRUE(fs::exists(top + "/elsewhere/secret.csv"));
  EXPECT_TRUE(fs::is_symlink(run + "link.csv"));
  EXPECT_TRUE(fs::exists(top + "/elsewhere/run/auv.csv"));
  EXPECT_TRUE(fs::is_fifo(root + "alpha/2023-11-17/100000/auv.csv"));
}

// Runs and kinds come out in sorted key order, whatever their order in the text; a number file
// name becomes its text and a missing file member gives an empty name. Any malformed part refuses
// the whole request and leaves files empty.
TEST(LogRequest, ARequestIsReadWholeOrNotAtAll) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> files;  // run key | kind | file, in order; empty when refused
    bool accepted;
  };
  const std::vector<Row> rows = {
      {"two runs, kinds in sorted order",
       R"({"r2": {"fault": {"file": "f.csv"}}, "r1": {"mission": {"file": "m.csv", "size": 3},
           "auv": {"file": "a.csv"}}})",
       {"r1|auv|a.csv", "r1|mission|m.csv", "r2|fault|f.csv"},
       true},
      {"a number as the file name", R"({"r": {"auv": {"file": 12}}})", {"r|auv|12"}, true},
      {"no file member", R"({"r": {"auv": {}}})", {"r|auv|"}, true},
      {"nothing asked", "{}", {}, true},
      {"not JSON", R"({"r": {"auv": {"file": "a"}})", {}, false},
      {"an array", R"([{"r": 1}])", {}, false},
      {"a malformed second run", R"({"r1": {"auv": {"file": "a.csv"}}, "r2": 5})", {}, false},
      {"a kind that is not an object",
       R"({"r1": {"auv": {"file": "a"}, "fault": "f"}})",
       {},
       false},
      {"a file name that is an object", R"({"r1": {"auv": {"file": {"x": 1}}}})", {}, false},
      {"a file name that is an array", R"({"r1": {"auv": {"file": ["a"]}}})", {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json::Value document;
    std::vector<topsidelink::LogFileRequest> files;
    ASSERT_EQ(topsidelink::readLogRequest(row.text, document, files), row.accepted);
    std::vector<std::string> read;
    for (const topsidelink::LogFileRequest& file : files)
      read.push_back(file.runKey + "|" + file.kindKey + "|" + file.file);
    EXPECT_EQ(read, row.files);
  }
}

// The path is the run key, one slash and the file name; a trailing slash on the run key is not
// doubled, and the kind takes no part. An absolute run key or file name, a ".." component or an
// embedded NUL refuses the path, while ".." inside a name such as "x..y" is allowed.
TEST(LogRequest, PathsAreFormedBelowTheRootAndRefusedWhenTheyLeaveIt) {
  struct Row {
    topsidelink::LogFileRequest request;
    std::string relative;
    bool confined;
  };
  const std::vector<Row> rows = {
      {{"a/2023-11-16/103058", "auv", "auv.csv"}, "a/2023-11-16/103058/auv.csv", true},
      {{"a/2023-11-16/103058/", "auv", "auv.csv"}, "a/2023-11-16/103058/auv.csv", true},
      {{"/a/b", "auv", "auv.csv"}, "/a/b/auv.csv", false},
      {{"a/b", "auv", "/etc/passwd"}, "a/b//etc/passwd", false},
      {{"a/../b", "auv", "x"}, "a/../b/x", false},
      {{"a/b", "auv", ".."}, "a/b/..", false},
      {{"a/b", "auv", "x..y"}, "a/b/x..y", true},
      {{std::string("a\0b", 3), "auv", "x"}, std::string("a\0b/x", 5), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.relative);
    EXPECT_EQ(row.request.relativePath(), row.relative);
    EXPECT_EQ(row.request.isConfined(), row.confined);
  }
}

// The reply is the request document with a "result" added to each requested kind, other members
// such as "note" kept; a missing file, a directory and a run key with ".." each fail and remove
// nothing.
TEST_F(LogTree, DeleteMarksEachFileAndKeepsTheRestOfTheRequest) {
  fs::create_directories(run + "sub");
  const std::string text = R"({
    "alpha/2023-11-16/103058": {"auv": {"file": "auv.csv", "note": "keep me"},
                                "fault": {"file": "none.csv"},
                                "mission": {"file": "sub"}},
    "alpha/../..": {"auv": {"file": "elsewhere/secret.csv"}}
  })";
  Json::Value document;
  std::vector<topsidelink::LogFileRequest> files;
  ASSERT_TRUE(topsidelink::readLogRequest(text, document, files));
  const Json::Value reply = topsidelink::deleteLogFiles(root, document, files);
  Json::Value expected = document;
  expected["alpha/2023-11-16/103058"]["auv"]["result"] = "success";
  expected["alpha/2023-11-16/103058"]["fault"]["result"] = "failure";
  expected["alpha/2023-11-16/103058"]["mission"]["result"] = "failure";
  expected["alpha/../.."]["auv"]["result"] = "failure";
  EXPECT_EQ(reply, expected) << jsontext::writeJsonText(reply);
  EXPECT_EQ(reply["alpha/2023-11-16/103058"]["auv"]["note"].asString(), "keep me");
  EXPECT_FALSE(fs::exists(run + "auv.csv"));
  EXPECT_TRUE(fs::is_directory(run + "sub"));
  EXPECT_TRUE(fs::exists(top + "/elsewhere/secret.csv"));
}

}  // namespace
