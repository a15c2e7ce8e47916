// The writer: the entry each kind of message adds to its log, the status report, and what a
// failing write does.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "LogVaultFixture.h"

namespace {

namespace fs = std::filesystem;

using LogVaultWriter = LogVaultFixture;

struct EntryCase {
  const char* name;
  CMOOSMsg message;
  const char* file;   // the log that must grow; "" when none may
  std::string added;  // the bytes it gains
};

// Every log's text, by file name.
std::map<std::string, std::string> logTexts(const std::string& runDirectory) {
  std::map<std::string, std::string> texts;
  for (const auto& entry : fs::directory_iterator(runDirectory))
    texts[entry.path().filename()] = testsupport::ReadFile(entry.path());
  return texts;
}

TEST_F(LogVaultWriter, EachListedMessageAddsOneEntryToItsLog) {
  const std::vector<EntryCase> table{
      {"text", str("uClient_plandbGet_log", "abc"), "client.log", "abc \n"},
      {"number padded to 12", num("uMission_task_log", 3), "mission.log",
       "3.00000" + std::string(5, ' ') + " \n"},
      {"longer number", num("uMotion_desired_log", -12345.678901), "drive.log", "-12345.67890 \n"},
      {"binary", CMOOSMsg::Binary("uMotion_pose_log", std::string("\x01\x02", 2), kStartTime),
       "auv.log", "\n"},
      {"two-line fault text", str("uAWD_errorMsg_log", "line one\nline two"), "fault.log",
       "line one\nline two \n"},
      {"client command with CR and LF", str("uClient_manualDrive_log", "Remote\r\nActions:1\n"),
       "client.log", "Remote  Actions:1  \n"},
      {"every client-command variable", str("uClient_parameterSet_log", "a\nb"), "client.log",
       "a b \n"},
      {"pose line", str("uMotion_pose_log", "1.000000,255"), "auv.log", "1.000000,255 \n"},
      {"not listed", str("uDevice_monitor_fb", "{}"), "", ""},
      {"not listed either", str("uClient_other_log", "x"), "", ""},
  };
  ASSERT_TRUE(start(loggingOn()));
  for (const EntryCase& row : table) {
    SCOPED_TRACE(row.name);
    const auto before = logTexts(app->runDirectory());
    mail({row.message});
    auto expected = before;
    if (*row.file != '\0') expected[row.file] += row.added;
    EXPECT_EQ(logTexts(app->runDirectory()), expected);
  }
}

// After a reconnection the server hands the current value of every variable again. A
// client-command record posted while the logger was down is written by the logger that starts
// next (each start opens a new run directory, so it would be written nowhere else); a converted
// line posted before this logger started belongs to the run before.
TEST_F(LogVaultWriter, APostingHandedAgainIsWrittenAndConvertedOnce) {
  ASSERT_TRUE(start(loggingOn()));
  const CMOOSMsg early =
      str("uClient_planControl_log", "PlanControl Start:0.9,p1", kStartTime - 0.9);
  const CMOOSMsg earlierRunLine = str("uMotion_desired_log", "1.0,2.0,3.0", kStartTime - 1);
  const CMOOSMsg request = str("uClient_plandbGet_log", "PlanDB Get:1.0");
  const CMOOSMsg setPoint = num("DESIRED_SPEED", 1.5);
  testing::internal::CaptureStderr();
  mail({earlierRunLine, early, request, setPoint});
  mail({earlierRunLine, early, request, setPoint});  // the reconnection
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Ignored uMotion_desired_log from pTester: posted 1.0 s ago, before this program "
            "started.\n");
  EXPECT_EQ(logText("client.log"), "PlanControl Start:0.9,p1 \nPlanDB Get:1.0 \n");
  EXPECT_EQ(logText("drive.log").find("1.0,2.0,3.0"), std::string::npos);
  EXPECT_EQ(harness->PostingsOf("uMotion_desired_log").size(), 1u);

  clock.Advance(1);
  mail({str("uClient_plandbGet_log", "PlanDB Get:1.0"), num("DESIRED_SPEED", 1.5)});
  EXPECT_EQ(logText("client.log"), "PlanControl Start:0.9,p1 \nPlanDB Get:1.0 \nPlanDB Get:1.0 \n")
      << "a new posting";
  EXPECT_EQ(harness->PostingsOf("uMotion_desired_log").size(), 2u);
}

TEST_F(LogVaultWriter, TheReportShowsTheLastEntryAlsoWithLoggingOff) {
  ASSERT_TRUE(start("LogDir = " + scratch + "/logs\n"));
  mail({str("uClient_plandbSet_log", "PlanDB Set:1.000000,T1"), num("uMission_task_log", 7)});
  const std::string entry = "7.00000" + std::string(5, ' ') + " ";
  EXPECT_EQ(app->lastEntry(), entry);
  harness->Step();
  EXPECT_NE(app->getLastReport().find("\n" + entry + "\n"), std::string::npos)
      << app->getLastReport();
  EXPECT_TRUE(fs::is_empty(scratch));
}

// Points the descriptor that holds `path` open at another file, as if the disk under the log
// had changed; returns a descriptor of the original file (to put back), or -1.
int redirectOpenFile(const std::string& path, const std::string& replacement) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) != fs::path(path)) continue;
    const int fd = std::stoi(entry.path().filename());
    const int saved = ::dup(fd);
    const int other = ::open(replacement.c_str(), O_WRONLY);
    ::dup2(other, fd);
    ::close(other);
    return saved;
  }
  return -1;
}

// Points the descriptors that redirectOpenFile turned to /dev/full back at the original file.
void restoreOpenFile(int saved) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) != fs::path("/dev/full")) continue;
    ::dup2(saved, std::stoi(entry.path().filename()));
  }
  ::close(saved);
}

std::vector<AppCastingMOOSApp::RunWarning> warningsAbout(const LogVault& app,
                                                         const std::string& text) {
  std::vector<AppCastingMOOSApp::RunWarning> found;
  for (const auto& warning : app.getRunWarnings())
    if (warning.text.find(text) != std::string::npos) found.push_back(warning);
  return found;
}

TEST_F(LogVaultWriter, AFullDiskWarnsOncePerEpisodeAndLoggingGoesOn) {
  ASSERT_TRUE(start(loggingOn()));
  const std::string faultLog = logPath("fault.log");
  const int saved = redirectOpenFile(faultLog, "/dev/full");
  ASSERT_GE(saved, 0);

  mail({str("uAWD_errorMsg_log", "lost one"), str("uClient_plandbGet_log", "kept one")});
  mail({str("uAWD_errorMsg_log", "lost two")});
  harness->Step();  // the step's flush fails quietly too
  auto warnings = warningsAbout(*app, "Failed to write faultLog file");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].count, 1u) << "one warning for the whole episode";
  EXPECT_NE(warnings[0].text.find("No space left on device"), std::string::npos);
  EXPECT_EQ(logText("client.log"), "kept one \n") << "the other logs go on";

  restoreOpenFile(saved);
  mail({str("uAWD_errorMsg_log", "written")});
  EXPECT_TRUE(warningsAbout(*app, "Failed to write").empty()) << "retracted once writes succeed";
  EXPECT_EQ(logText("fault.log"), "stamp,level,type,id,first,source\nwritten \n");

  // A new episode is told again.
  const int savedAgain = redirectOpenFile(faultLog, "/dev/full");
  mail({str("uAWD_errorMsg_log", "lost three")});
  EXPECT_EQ(warningsAbout(*app, "Failed to write faultLog file").size(), 1u);
  restoreOpenFile(savedAgain);
}

}  // namespace
