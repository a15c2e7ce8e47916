// Start-up: which settings make a run directory, which fail, the five logs and their headers,
// and restarts that find their run directory taken.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "LogVaultFixture.h"

namespace {

namespace fs = std::filesystem;

using LogVaultStartUp = LogVaultFixture;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Globals with "@" standing for the scratch folder, and the outcome.
struct StartCase {
  const char* name;
  std::string globals;
  bool starts;
  const char* runDirectory;             // relative to scratch; "" when none may be made
  std::vector<std::string> errorTexts;  // parts of the standard error
};

// Five distinct file names, one for each log, which a sound configuration needs.
const std::string kNames =
    "AuvDataLog = auv.log\nMissionHistoryLog = mission.log\n"
    "ClientCommandLog = client.log\nFaultLog = fault.log\n"
    "DriveLoopLog = drive.log\n";
// "@" stands for the scratch folder and is replaced just before start-up.
const std::string kTree = "LogDir = @/logs\nVehicleName = alpha\n";
const std::string kOn = "LogEnable = true\n";

// The key appears before kNames, which sets it again. The expected errors show that the first
// value of a repeated setting is the one read.
std::string withName(const std::string& key, const std::string& value) {
  return "LogEnable = true\n" + kTree + key + " = " + value + "\n" + kNames;
}

TEST_F(LogVaultStartUp, SettingsDecideWhetherARunDirectoryIsMade) {
  // Logging is on for TRUE and for 2, and off when absent, false or 0. The run directory is
  // LogDir, then VehicleName, then the fake clock's date and time. A trailing separator on LogDir
  // is kept, which gives the double slash. Only the last missing level is made: a missing parent
  // of LogDir fails start-up.
  const std::vector<StartCase> table{
      {"logging absent", kTree + kNames, true, "", {}},
      {"logging false", "LogEnable = false\n" + kTree + kNames, true, "", {}},
      {"logging 0", "LogEnable = 0\n" + kTree + kNames, true, "", {}},
      {"logging TRUE",
       "LogEnable = TRUE\n" + kTree + kNames,
       true,
       "/logs/alpha/2023-11-16/103058",
       {}},
      {"logging 2", "LogEnable = 2\n" + kTree + kNames, true, "/logs/alpha/2023-11-16/103058", {}},
      {"LogDir ends with a separator",
       kOn + "LogDir = @/logs/\nVehicleName = alpha\n" + kNames,
       true,
       "/logs//alpha/2023-11-16/103058",
       {}},
      {"quoted values lose their quotes",
       kOn + "LogDir = \"@/logs\"\nVehicleName = \"alpha\"\n" + kNames,
       true,
       "/logs/alpha/2023-11-16/103058",
       {}},
      {"parent of LogDir missing",
       kOn + "LogDir = @/missing/logs\nVehicleName = alpha\n" + kNames,
       false,
       "",
       {"Cannot make log directory " + scratch + "/missing/logs: No such file or directory",
        "Failed to Open auvData file"}},
      {"LogDir empty", kOn + "VehicleName = alpha\n" + kNames, false, "", {"LogDir"}},
      {"VehicleName empty", kOn + "LogDir = @/logs\n" + kNames, false, "", {"VehicleName"}},
      {"VehicleName with a separator",
       kOn + "LogDir = @/logs\nVehicleName = a/b\n" + kNames,
       false,
       "",
       {"VehicleName"}},
      {"VehicleName ..",
       kOn + "LogDir = @/logs\nVehicleName = ..\n" + kNames,
       false,
       "",
       {"VehicleName"}},
      {"AuvDataLog absent",
       kOn + kTree + replaceAll(kNames, "AuvDataLog = auv.log\n", ""),
       false,
       "",
       {"AuvDataLog"}},
      {"MissionHistoryLog with a separator",
       withName("MissionHistoryLog", "x/y"),
       false,
       "",
       {"MissionHistoryLog"}},
      {"ClientCommandLog ..", withName("ClientCommandLog", ".."), false, "", {"ClientCommandLog"}},
      {"FaultLog .", withName("FaultLog", "."), false, "", {"FaultLog"}},
      {"two logs with one name",
       withName("DriveLoopLog", "fault.log"),
       false,
       "",
       {"DriveLoopLog \"fault.log\" is the file name of FaultLog"}},
  };
  for (const StartCase& row : table) {
    SCOPED_TRACE(row.name);
    // A fresh scratch folder for each row lets the is_empty check prove that a failed start-up
    // made nothing.
    fs::remove_all(scratch);
    fs::create_directory(scratch);
    testing::internal::CaptureStderr();
    const bool started = start(replaceAll(row.globals, "@", scratch));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, row.starts) << errors;
    for (const std::string& part : row.errorTexts)
      EXPECT_NE(errors.find(part), std::string::npos) << errors;
    if (std::string(row.runDirectory).empty()) {
      EXPECT_TRUE(fs::is_empty(scratch)) << "nothing may be made";
    } else {
      EXPECT_EQ(app->runDirectory(), scratch + row.runDirectory);
      EXPECT_TRUE(fs::is_directory(scratch + row.runDirectory));
    }
    // Subscriptions are made exactly when start-up succeeds.
    EXPECT_EQ(harness->Registrations().empty(), !row.starts);
  }
}

TEST_F(LogVaultStartUp, OpensFiveLogsWithTheirHeadersAndDirectoryModes) {
  ::umask(022);
  ASSERT_TRUE(start(loggingOn()));
  EXPECT_EQ(logText("auv.log"),
            "stamp,mode,refLon,refLat,refAlt,curLon,curLat,curAlt,north,east,depth,roll,pitch,"
            "yaw,insVX,insVY,insVZ,dvlVX,dvlVY,dvlVZ,height,thrust,light,load,dvl,iridium,"
            "batteryVol,batteryLev,batteryTemp\n");
  EXPECT_EQ(logText("mission.log"), "stamp,state,taskName,destName,errorCode\n");
  EXPECT_EQ(logText("fault.log"), "stamp,level,type,id,first,source\n");
  EXPECT_EQ(logText("drive.log"), "stamp,desired_heading,desired_speed,desired_depth\n");
  EXPECT_TRUE(fs::exists(logPath("client.log")));
  // client.log is made empty; it has no header, unlike the other four logs.
  EXPECT_EQ(logText("client.log"), "");
  std::vector<std::string> runFiles;
  for (const auto& entry : fs::directory_iterator(app->runDirectory()))
    runFiles.push_back(entry.path().filename());
  std::sort(runFiles.begin(), runFiles.end());
  // Exactly five files: start-up makes nothing else in the run directory.
  EXPECT_EQ(runFiles, (std::vector<std::string>{"auv.log", "client.log", "drive.log", "fault.log",
                                                "mission.log"}));
  for (const char* level :
       {"/logs", "/logs/alpha", "/logs/alpha/2023-11-16", "/logs/alpha/2023-11-16/103058"}) {
    struct stat info {};
    ASSERT_EQ(::stat((scratch + level).c_str(), &info), 0) << level;
    EXPECT_EQ(info.st_mode & 0777, 0755u) << level << " (0775 less the umask)";
  }
}

TEST_F(LogVaultStartUp, ARestartInTheSameSecondTakesTheNextSecondAndLeavesTheFirstRunAlone) {
  ASSERT_TRUE(start(loggingOn()));
  const std::string firstRun = app->runDirectory();
  mail({str("uClient_plandbGet_log", "first run")});
  // The first application is kept running, so both runs exist at once and the second must not
  // touch the first.
  auto first = std::move(app);
  auto firstHarness = std::move(harness);

  // Same fake second: the second start waits for the next one (the fake clock moves on).
  ASSERT_TRUE(start(loggingOn()));
  // The fake clock has not moved since the first start, so the first run's directory is taken and
  // the next second is used.
  EXPECT_EQ(app->runDirectory(), scratch + "/logs/alpha/2023-11-16/103059");
  mail({str("uClient_plandbGet_log", "second run")});
  // Each written entry ends with a space and a line break.
  EXPECT_EQ(testsupport::ReadFile(firstRun + "/client.log"), "first run \n");
  EXPECT_EQ(logText("client.log"), "second run \n");
  // The harness is reset before the application it drives.
  firstHarness.reset();
  first.reset();

  // An existing file is never emptied, not even by a direct open.
  std::ofstream again;
  // OpenFile refuses a file that already exists and leaves its contents as they were, as the next
  // check shows.
  EXPECT_FALSE(app->OpenFile(again, firstRun + "/client.log"));
  EXPECT_EQ(testsupport::ReadFile(firstRun + "/client.log"), "first run \n");

  // When the directory of the second and those of the next ones are all taken, start-up gives
  // up after its tries and makes nothing.
  static_assert(LogVault::kRunDirectoryTries == 3);
  const std::vector<std::string> taken{"103108", "103109", "103110"};
  // At the start second plus ten, the first try is 103108, and each further try takes the next
  // second, up to 103110.
  clock.Set(kStartTime + 10);
  for (const std::string& name : taken)
    fs::create_directories(scratch + "/logs/alpha/2023-11-16/" + name);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(start(loggingOn()));
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("No free run directory"), std::string::npos) << errors;
  // With no run directory, start-up fails before subscribing to anything.
  EXPECT_TRUE(harness->Registrations().empty());
  for (const std::string& name : taken)
    EXPECT_TRUE(fs::is_empty(scratch + "/logs/alpha/2023-11-16/" + name)) << name;
}

}  // namespace
