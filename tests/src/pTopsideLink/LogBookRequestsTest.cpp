// LogBookControl requests through the application: replies to every console, the LogDir
// setting, whole-request checks before anything is done, oversize replies and the download
// queue that RETR feeds.
#include <dirent.h>

#include <fstream>

#include "TopsideLinkFixture.h"

namespace {

namespace fs = std::filesystem;
using topsidetest::ImcConsole;

// Run key shared by the tests: three path levels below LogDir, which makeRun creates as a
// directory under logRoot().
const std::string kRun = "alpha/2023-11-16/103058";

class LogBookRequests : public TopsideLinkFixture {
 protected:
  // Gives a file name for five kinds; the LIST test still expects only auv, command, fault and
  // mission back, so the drive-loop file is not listed.
  void startWithLogDir(const std::string& logDir) {
    start("LogDir = " + logDir +
          "\nAuvDataLog = auv.csv\nMissionHistoryLog = mission.csv\n"
          "ClientCommandLog = command.csv\nFaultLog = fault.csv\nDriveLoopLog = desired.csv\n");
  }
  std::string logRoot() { return scratchDir() + "/logs"; }
  // Each file holds its own name as content, so auv.csv is 7 bytes long, the size the LIST test
  // reads back.
  void makeRun(const std::string& key) {
    fs::create_directories(logRoot() + "/" + key);
    for (const char* name : {"auv.csv", "mission.csv", "command.csv", "fault.csv", "desired.csv"})
      std::ofstream(logRoot() + "/" + key + "/" + name) << name;
  }

  // The reply that reaches `console` for the request, or null when there is none: a GET_STATE
  // asked right after it marks where its reply would have come.
  std::unique_ptr<IMC::LogBookControl> ask(ImcConsole& console,
                                           const IMC::LogBookControl& control) {
    // The application's prints during the request are captured only to keep them out of the test
    // output; the text is thrown away.
    testing::internal::CaptureStdout();
    dispatch(control);
    // Replies arrive in order, so the PlanDB answer to this GET_STATE marks the point by which a
    // reply to the request would already have come.
    dispatch(planGetState());
    testing::internal::GetCapturedStdout();
    std::unique_ptr<IMC::Message> first = console.receive(kPatience);
    EXPECT_NE(first, nullptr);
    // Null when nothing arrived in time or when the first message is not a LogBookControl, i.e.
    // the marker's answer came first and the request got no reply.
    if (!first || first->getId() != IMC::LogBookControl::c_id) return nullptr;
    // After a reply, the marker's PlanDB answer is still waiting; reading it here leaves the
    // console empty for the next ask.
    EXPECT_NE(console.receiveOf<IMC::PlanDB>(kPatience), nullptr);
    // The static_cast relies on the id check above; ownership moves from the generic message
    // pointer to the typed one.
    return std::unique_ptr<IMC::LogBookControl>(static_cast<IMC::LogBookControl*>(first.release()));
  }
  static std::string replyText(const IMC::LogBookControl& reply) {
    // A reply carries exactly one entry; with none, an empty string is returned instead of reading
    // msg[0].
    EXPECT_EQ(reply.msg.size(), 1u);
    return reply.msg.empty() ? std::string() : reply.msg[0]->text;
  }

  // Counts this process's threads as the entries of /proc/self/task, skipping "." and "..".
  static size_t threadCount() {
    size_t count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (const dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
    return count;
  }
};

// The pass with and without a trailing slash on LogDir must list the same run key, so the slash
// never leaks into keys.
TEST_F(LogBookRequests, ListRepliesToEveryConsoleWithOrWithoutTheTrailingSlash) {
  makeRun(kRun);
  for (const std::string& logDir : {logRoot(), logRoot() + "/"}) {
    SCOPED_TRACE(logDir);
    // Each pass starts from a new application and new consoles so that the second LogDir value is
    // read afresh.
    harness.reset();
    app.reset();
    consoles.clear();
    startWithLogDir(logDir);
    ImcConsole& asking = connectConsole();
    ImcConsole& other = connectConsole();
    const std::unique_ptr<IMC::LogBookControl> reply =
        ask(asking, logBookRequest(IMC::LogBookControl::LBC_GET, "LIST"));
    ASSERT_NE(reply, nullptr);
    const std::unique_ptr<IMC::LogBookControl> copy =
        other.receiveOf<IMC::LogBookControl>(kPatience);
    ASSERT_NE(copy, nullptr);
    // The console that did not ask receives a copy with the same fields.
    EXPECT_TRUE(copy->fieldsEqual(*reply));
    EXPECT_EQ(reply->command, IMC::LogBookControl::LBC_REPLY);
    EXPECT_EQ(reply->htime, 0.0);
    ASSERT_EQ(reply->msg.size(), 1u);
    EXPECT_EQ(reply->msg[0]->type, IMC::LogBookEntry::LBET_INFO);
    EXPECT_EQ(reply->msg[0]->context, "LIST");
    EXPECT_EQ(reply->msg[0]->htime, 0.0);
    EXPECT_EQ(reply->getSource(), 20);
    Json::Value list;
    ASSERT_TRUE(jsontext::parseJsonObject(replyText(*reply), list));
    EXPECT_EQ(list.getMemberNames(), std::vector<std::string>{kRun});
    EXPECT_EQ(list[kRun].getMemberNames(),
              (std::vector<std::string>{"auv", "command", "fault", "mission"}));
    // 7 is the length of "auv.csv", the content makeRun wrote.
    EXPECT_EQ(list[kRun]["auv"]["size"].asDouble(), 7.0);
  }
}

TEST_F(LogBookRequests, RequestsWithoutLogDirOrOfOtherKindsGetNoReply) {
  makeRun(kRun);
  struct Row {
    const char* settings;
    IMC::LogBookControl control;
  };
  const std::string logDir = "LogDir = " + logRoot() + "\n";
  // The rows keep logDir.c_str(), a pointer into logDir, which lives until the end of the test.
  const std::vector<Row> rows = {
      {"", logBookRequest(IMC::LogBookControl::LBC_GET, "LIST")},
      {logDir.c_str(),
       logBookRequest(IMC::LogBookControl::LBC_GET, "LIST", "", IMC::LogBookEntry::LBET_WARNING)},
      {logDir.c_str(), logBookRequest(IMC::LogBookControl::LBC_CLEAR, "LIST")},
      {logDir.c_str(), logBookRequest(IMC::LogBookControl::LBC_GET, "DELE")},
      {logDir.c_str(), IMC::LogBookControl()},
  };
  // Rows without LogDir, with a warning entry type, a CLEAR of LIST, a GET of DELE, or a default
  // message each get no reply.
  for (const Row& row : rows) {
    harness.reset();
    app.reset();
    consoles.clear();
    start(row.settings);
    ImcConsole& console = connectConsole();
    EXPECT_EQ(ask(console, row.control), nullptr);
  }
}

TEST_F(LogBookRequests, AMalformedRequestDoesNothingAtAll) {
  makeRun(kRun);
  startWithLogDir(logRoot());
  ImcConsole& console = connectConsole();
  // The extra member "z": 5 is not a run object, which makes the whole request malformed.
  const std::string text = R"({")" + kRun + R"(": {"auv": {"file": "auv.csv"}}, "z": 5})";
  testing::internal::CaptureStderr();
  // DELE refuses it silently and removes nothing, not even the well-formed auv entry.
  EXPECT_EQ(ask(console, logBookRequest(IMC::LogBookControl::LBC_CLEAR, "DELE", text)), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::exists(logRoot() + "/" + kRun + "/auv.csv"));

  testing::internal::CaptureStderr();
  // RETR prints one parse failure line and queues nothing.
  EXPECT_EQ(ask(console, logBookRequest(IMC::LogBookControl::LBC_GET, "RETR", text)), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "parsing json failure\n");
  EXPECT_EQ(app->downloadService().pending(), 0u);
  EXPECT_EQ(app->downloadService().transfersDone(), 0u);
}

TEST_F(LogBookRequests, DeleteRepliesWithTheOutcomeOfEachFile) {
  makeRun(kRun);
  startWithLogDir(logRoot());
  ImcConsole& console = connectConsole();
  const std::string text = R"({")" + kRun + R"(": {"auv": {"file": "auv.csv"},
                                                   "fault": {"file": "gone.csv"}}})";
  const std::unique_ptr<IMC::LogBookControl> reply =
      ask(console, logBookRequest(IMC::LogBookControl::LBC_CLEAR, "DELE", text));
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->msg[0]->context, "DELE");
  Json::Value result;
  ASSERT_TRUE(jsontext::parseJsonObject(replyText(*reply), result));
  EXPECT_EQ(result[kRun]["auv"]["result"].asString(), "success");
  EXPECT_EQ(result[kRun]["fault"]["result"].asString(), "failure");
  EXPECT_FALSE(fs::exists(logRoot() + "/" + kRun + "/auv.csv"));
}

TEST_F(LogBookRequests, AReplyTooLargeForOnePacketSaysNull) {
  // 300 runs make the LIST text too large for one packet; the reply then says "null" and one error
  // line is printed.
  for (int i = 0; i < 300; ++i) makeRun("alpha/2023-11-16/" + std::to_string(100000 + i));
  startWithLogDir(logRoot());
  ImcConsole& console = connectConsole();
  testing::internal::CaptureStderr();
  const std::unique_ptr<IMC::LogBookControl> reply =
      ask(console, logBookRequest(IMC::LogBookControl::LBC_GET, "LIST"));
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(replyText(*reply), "null");
  EXPECT_EQ(reply->msg[0]->context, "LIST");
  EXPECT_EQ(linesStartingWith(errors, "LogBookControl reply too large ("), 1u) << errors;
}

// 500 retrievals with no downloader connected all stay pending and add no thread, so queueing does
// not start a worker per request.
TEST_F(LogBookRequests, ManyRetrievalsWithoutADownloaderKeepOneWorker) {
  makeRun(kRun);
  startWithLogDir(logRoot());
  const size_t threads = threadCount();
  const std::string text = R"({")" + kRun + R"(": {"auv": {"file": "auv.csv"}}})";
  testing::internal::CaptureStdout();
  for (int i = 0; i < 500; ++i)
    dispatch(logBookRequest(IMC::LogBookControl::LBC_GET, "RETR", text));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(app->downloadService().pending(), 500u);
  EXPECT_EQ(threadCount(), threads);
}

TEST_F(LogBookRequests, RetrievalsThatLeaveTheTreeQueueNothing) {
  makeRun(kRun);
  startWithLogDir(logRoot());
  // Of the four files asked for, the "../x" run key, the absolute file name and the file name with
  // ".." are refused; only mission.csv is queued.
  const std::string text = R"({"../x": {"auv": {"file": "auv.csv"}},
                               ")" +
                           kRun + R"(": {"auv": {"file": "/etc/passwd"},
                                                   "fault": {"file": "../103058/fault.csv"},
                                                   "mission": {"file": "mission.csv"}}})";
  testing::internal::CaptureStdout();
  dispatch(logBookRequest(IMC::LogBookControl::LBC_GET, "RETR", text));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(app->downloadService().pending(), 1u) << "only the mission log";
}

}  // namespace
