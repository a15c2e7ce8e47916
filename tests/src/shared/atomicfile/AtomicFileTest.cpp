/*
 * Tests atomicfile::replaceFile in a fresh temporary folder for each test. It checks the content
 * and mode of a new file, that an existing file keeps its permission bits, that symbolic links are
 * followed and kept, that failures leave the old file whole with no temporary file behind, and
 * that a folder is refused as a target.
 */
#include "AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "ProcessSupport.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Owner permissions are restored first so that remove_all can still empty a folder a test left
    // without write permission.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }

  std::string path(const std::string& name) const { return dir + "/" + name; }
  static mode_t modeOf(const std::string& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits; a regular file with mode 0100644 gives 0644.
    return info.st_mode & 07777;
  }
  // Only the named files are in the folder (no temporary file left behind).
  void expectOnly(std::initializer_list<std::string> names) const {
    size_t count = 0;
    // Each entry must be one of the expected names, and the count must match too. A leftover
    // temporary file therefore fails both checks.
    for (const auto& entry : fs::directory_iterator(dir)) {
      ++count;
      EXPECT_NE(std::find(names.begin(), names.end(), entry.path().filename().string()),
                names.end())
          << "unexpected file " << entry.path();
    }
    EXPECT_EQ(count, names.size());
  }

  // gtest builds a new fixture for each test, so each test gets its own empty folder.
  std::string dir = testsupport::MakeTempDir();
};

TEST_F(AtomicFileTest, NewFileGetsTheTextAndTheDefaultMode) {
  ASSERT_TRUE(atomicfile::replaceFile(path("store.json"), "{}\n"));
  EXPECT_EQ(testsupport::ReadFile(path("store.json")), "{}\n");
  EXPECT_EQ(modeOf(path("store.json")), 0644u);
  expectOnly({"store.json"});
}

TEST_F(AtomicFileTest, ExistingFileKeepsItsPermissionBits) {
  ASSERT_TRUE(atomicfile::replaceFile(path("origin.json"), "old"));
  ASSERT_EQ(::chmod(path("origin.json").c_str(), 0600), 0);
  ASSERT_TRUE(atomicfile::replaceFile(path("origin.json"), "new"));
  EXPECT_EQ(testsupport::ReadFile(path("origin.json")), "new");
  EXPECT_EQ(modeOf(path("origin.json")), 0600u);
}

TEST_F(AtomicFileTest, SymbolicLinkIsFollowedAndStays) {
  fs::create_directory(path("real"));
  ASSERT_TRUE(atomicfile::replaceFile(path("real/origin.json"), "old"));
  // The relative link target resolves against the link's own folder, which gives real/origin.json.
  fs::create_symlink("real/origin.json", path("link.json"));
  ASSERT_TRUE(atomicfile::replaceFile(path("link.json"), "new"));
  EXPECT_TRUE(fs::is_symlink(path("link.json")));
  EXPECT_EQ(testsupport::ReadFile(path("real/origin.json")), "new");
  // A link whose target does not exist yet creates the target.
  fs::create_symlink(path("real/later.json"), path("dangling.json"));
  ASSERT_TRUE(atomicfile::replaceFile(path("dangling.json"), "made"));
  EXPECT_TRUE(fs::is_symlink(path("dangling.json")));
  EXPECT_EQ(testsupport::ReadFile(path("real/later.json")), "made");
}

TEST_F(AtomicFileTest, FailuresLeaveTheOldFileWholeAndNoTemporaryFile) {
  ASSERT_TRUE(atomicfile::replaceFile(path("store.json"), "old"));
  std::string error;
  // A link loop cannot be followed.
  fs::create_symlink("b", path("a"));
  fs::create_symlink("a", path("b"));
  EXPECT_FALSE(atomicfile::replaceFile(path("a"), "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(atomicfile::replaceFile("", "x"));
  EXPECT_FALSE(atomicfile::replaceFile(path("missing/store.json"), "x"));
  if (::geteuid() != 0) {  // root writes into read-only folders
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(atomicfile::replaceFile(path("store.json"), "new", &error));
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
  }
  EXPECT_EQ(testsupport::ReadFile(path("store.json")), "old");
  // The looping links a and b are still there, which shows that failed calls remove nothing.
  expectOnly({"store.json", "a", "b"});
}

TEST_F(AtomicFileTest, ATargetThatIsAFolderIsRefused) {
  // The folder takes the file's name, so replaceFile must refuse to replace it and must not delete
  // it.
  fs::create_directory(path("store.json"));
  EXPECT_FALSE(atomicfile::replaceFile(path("store.json"), "x"));
  EXPECT_TRUE(fs::is_directory(path("store.json")));
  expectOnly({"store.json"});
}

}  // namespace
