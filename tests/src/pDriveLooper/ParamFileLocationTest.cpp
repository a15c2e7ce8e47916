// Where motion control looks for a relative PID parameter file: the working folder first, then
// the mission file's folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ParamFileLocation.h"
#include "ProcessSupport.h"

namespace {

namespace fs = std::filesystem;

// Works in `folder` for its life (the test binary runs one test at a time).
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : m_back(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() { fs::current_path(m_back); }

 private:
  fs::path m_back;
};

TEST(ParamFileLocation, WorkingFolderFirstThenBesideTheMission) {
  // top/run is the working folder, top/missions holds the mission.
  const std::string top = testsupport::MakeTempDir();
  ASSERT_FALSE(top.empty());
  const std::string mission = top + "/missions/bench.moos";
  struct Case {
    std::string what;
    std::vector<std::string> files;  // made below top
    std::string configured;
    std::string mission;  // as the program was given it
    std::string expected;
  };
  const std::vector<Case> cases{
      {"beside the mission only",
       {"missions/pid.json"},
       "pid.json",
       mission,
       top + "/missions/pid.json"},
      {"beside a mission named from the working folder",
       {"missions/pid.json"},
       "pid.json",
       "../missions/bench.moos",
       "../missions/pid.json"},
      {"in a folder beside the mission",
       {"missions/gains/pid.json"},
       "gains/pid.json",
       mission,
       top + "/missions/gains/pid.json"},
      {"in the working folder only", {"run/pid.json"}, "pid.json", mission, "pid.json"},
      {"in both: the working folder's",
       {"run/pid.json", "missions/pid.json"},
       "pid.json",
       mission,
       "pid.json"},
      {"in neither: as written", {}, "pid.json", mission, "pid.json"},
      {"a mission in the working folder", {}, "pid.json", "bench.moos", "pid.json"},
      {"an absolute path",
       {"missions/pid.json"},
       top + "/run/pid.json",
       mission,
       top + "/run/pid.json"},
      {"no path", {"missions/pid.json"}, "", mission, ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(top + "/run");
    fs::remove_all(top + "/missions");
    fs::create_directories(top + "/run");
    fs::create_directories(top + "/missions/gains");
    for (const std::string& file : c.files) std::ofstream(top + "/" + file) << "{}";
    const InFolder in_run(top + "/run");
    EXPECT_EQ(drivelooper::locateParamFile(c.configured, c.mission), c.expected) << c.what;
  }
  fs::remove_all(top);
}

}  // namespace
