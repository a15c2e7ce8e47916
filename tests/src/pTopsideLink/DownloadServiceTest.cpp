// The download service on a listener of its own: transfers in queue order on one connection,
// the "sendSize: " prints, downloaders that go away, and the bounded queue; and, through the
// application, its floor rate as the block key DownloadFloorRate.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "DownloadService.h"
#include "ProcessSupport.h"
#include "SocketIo.h"
#include "TopsideLinkFixture.h"
#include "dune/DUNE.h"

namespace {

namespace fs = std::filesystem;
constexpr double kPatience = 10.0;

// The reading end of a download connection.
class Downloader {
 public:
  bool connect(uint16_t port) {
    m_socket = std::make_unique<Network::TCPSocket>();
    return m_socket->connect(Network::Address::Loopback, port);
  }
  // Reads exactly `count` bytes, as they come or, with `perMillisecond`, at most that many bytes
  // a millisecond; false when the stream ends or stalls first.
  bool read(size_t count, std::string& bytes, size_t perMillisecond = 0) {
    bytes.clear();
    std::vector<char> buffer(perMillisecond > 0 ? perMillisecond : 1 << 16);
    while (bytes.size() < count) {
      if (perMillisecond > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      pollfd entry{m_socket->getNativeHandle(), POLLIN, 0};
      if (::poll(&entry, 1, static_cast<int>(kPatience * 1000)) <= 0) return false;
      const long got = m_socket->read(buffer.data(), std::min(buffer.size(), count - bytes.size()));
      if (got <= 0) return false;
      bytes.append(buffer.data(), static_cast<size_t>(got));
    }
    return true;
  }
  // True when the stream ends (no more bytes) within the time-out.
  bool atEnd() {
    pollfd entry{m_socket->getNativeHandle(), POLLIN, 0};
    char byte = 0;
    return ::poll(&entry, 1, static_cast<int>(kPatience * 1000)) > 0 &&
           ::recv(m_socket->getNativeHandle(), &byte, 1, 0) == 0;
  }
  void reset() {
    socketio::setResetOnClose(m_socket->getNativeHandle());
    m_socket.reset();
  }
  void close() { m_socket.reset(); }
  int fd() const { return m_socket->getNativeHandle(); }

 private:
  std::unique_ptr<Network::TCPSocket> m_socket;
};

class Downloads : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testsupport::MakeTempDir();
    root = folder + "/";
    openService();
  }
  void openService(topsidelink::DownloadLimits limits = topsidelink::DownloadLimits()) {
    service = std::make_unique<topsidelink::DownloadService>(limits);
    service->open(0);
    ASSERT_TRUE(service->isListening());
  }
  void TearDown() override {
    service.reset();
    fs::remove_all(folder);
  }

  // A file of `size` bytes that differ from one file to another and along each file (no
  // whole-byte period shared with the chunk size); returns its content.
  std::string makeFile(const std::string& name, size_t size) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + size) % 251);
    std::ofstream(root + name, std::ios::binary) << content;
    return content;
  }
  bool waitDone(size_t count) {
    return testsupport::WaitUntil([&] { return service->transfersDone() >= count; }, kPatience);
  }
  static std::vector<std::string> sendSizes(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  }

  std::string folder, root;
  std::unique_ptr<topsidelink::DownloadService> service;
};

TEST_F(Downloads, QueuedFilesArriveWholeInOrderWithOnePrintPerChunk) {
  const std::string big = makeFile("big.csv", 2 * 131072 + 5);
  const std::string small = makeFile("small.csv", 10);
  testing::internal::CaptureStdout();
  // Both are queued before anyone connects.
  ASSERT_TRUE(service->enqueue({root, "big.csv"}));
  ASSERT_TRUE(service->enqueue({root, "small.csv"}));
  Downloader downloader;
  ASSERT_TRUE(downloader.connect(service->localPort()));
  std::string bytes;
  ASSERT_TRUE(downloader.read(big.size() + small.size(), bytes));
  ASSERT_TRUE(waitDone(2));
  EXPECT_EQ(sendSizes(testing::internal::GetCapturedStdout()),
            (std::vector<std::string>{"sendSize: 131072", "sendSize: 131072", "sendSize: 5",
                                      "sendSize: 10"}));
  EXPECT_TRUE(bytes == big + small) << "the stream is the two files back to back";
}

TEST_F(Downloads, AFileThatCannotBeOpenedIsSkippedWithOneLine) {
  const std::string good = makeFile("good.csv", 300);
  fs::create_directory(root + "dir");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(service->enqueue({root, "missing.csv"}));
  ASSERT_TRUE(service->enqueue({root, "dir"}));
  ASSERT_TRUE(service->enqueue({root, "good.csv"}));
  Downloader downloader;
  ASSERT_TRUE(downloader.connect(service->localPort()));
  std::string bytes;
  ASSERT_TRUE(downloader.read(good.size(), bytes));
  ASSERT_TRUE(waitDone(3));
  EXPECT_EQ(
      sendSizes(testing::internal::GetCapturedStdout()),
      (std::vector<std::string>{root + "missing.csv error", root + "dir error", "sendSize: 300"}));
  EXPECT_TRUE(bytes == good);
}

TEST_F(Downloads, ADownloaderThatLeavesIsDroppedAndTheNextOneServed) {
  const std::string first = makeFile("first.csv", 4000);
  const std::string large = makeFile("large.csv", 32 << 20);
  const std::string second = makeFile("second.csv", 5000);
  struct Case {
    const char* name;
    const char* leaving;  // what the first downloader is sent before it goes
    bool resetEarly;      // goes in the middle of that file, with a reset
  };
  for (const Case& c : {Case{"closes after a whole file", "first.csv", false},
                        Case{"resets in the middle of a file", "large.csv", true}}) {
    SCOPED_TRACE(c.name);
    const size_t before = service->transfersDone();
    Downloader leaving;
    ASSERT_TRUE(leaving.connect(service->localPort()));
    ASSERT_TRUE(service->enqueue({root, c.leaving}));
    std::string bytes;
    if (c.resetEarly) {
      ASSERT_TRUE(leaving.read(1000, bytes));
      leaving.reset();
    } else {
      ASSERT_TRUE(leaving.read(first.size(), bytes));
      ASSERT_TRUE(waitDone(before + 1));
      leaving.close();
    }
    ASSERT_TRUE(waitDone(before + 1));
    ASSERT_TRUE(service->enqueue({root, "second.csv"}));
    Downloader next;
    ASSERT_TRUE(next.connect(service->localPort()));
    ASSERT_TRUE(next.read(second.size(), bytes));
    EXPECT_TRUE(bytes == second);
    ASSERT_TRUE(waitDone(before + 2));
    next.close();
  }
}

TEST_F(Downloads, ATransferCutShortEndsTheStream) {
  // A file that shrinks while it is sent: the downloader sees the stream end instead of
  // waiting for bytes that will not come, or taking the next file's bytes for them. The file
  // is far larger than what the connection can hold while the downloader does not read.
  const std::string content = makeFile("shrinking.csv", 64 << 20);
  const std::string next = makeFile("next.csv", 100);
  Downloader downloader;
  ASSERT_TRUE(downloader.connect(service->localPort()));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(service->enqueue({root, "shrinking.csv"}));
  std::string bytes;
  ASSERT_TRUE(downloader.read(1, bytes));
  fs::resize_file(root + "shrinking.csv", 1);
  // Whatever part of the file was on its way, the stream then ends.
  std::string rest;
  EXPECT_FALSE(downloader.read(content.size(), rest));
  EXPECT_LT(bytes.size() + rest.size(), content.size());
  ASSERT_TRUE(waitDone(1));
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("sendSize: 0\n"), std::string::npos) << output.substr(0, 400);
  ASSERT_TRUE(service->enqueue({root, "next.csv"}));
  Downloader again;
  ASSERT_TRUE(again.connect(service->localPort()));
  ASSERT_TRUE(again.read(next.size(), bytes));
  EXPECT_TRUE(bytes == next);
}

// Reads from a downloader's connection on a thread of its own: nothing at all, or 1 KiB at a
// time with a pause between (at most 1 MiB/s), far below the floor rate the test sets.
class SlowReader {
 public:
  enum class Pace { Nothing, Trickle };
  SlowReader(int fd, Pace pace)
      : m_thread([this, fd, pace] {
          char buffer[1024];
          while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (pace == Pace::Trickle && ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) == 0)
              break;
          }
        }) {}
  ~SlowReader() {
    m_stop = true;
    m_thread.join();
  }

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

TEST_F(Downloads, ADownloaderThatStopsReadingOrTricklesCannotHoldTheQueue) {
  // Shortened limits: a stall of 0.5 s, or a 64 MiB file not done within 0.5 s + 1 s, fails the
  // transfer. The file is far larger than what the connection holds while nobody reads.
  topsidelink::DownloadLimits limits;
  limits.noProgressSeconds = 0.5;
  limits.floorBytesPerSecond = 64 << 20;
  openService(limits);
  makeFile("large.csv", 64 << 20);
  const std::string next = makeFile("next.csv", 5000);
  for (const SlowReader::Pace pace : {SlowReader::Pace::Nothing, SlowReader::Pace::Trickle}) {
    SCOPED_TRACE(pace == SlowReader::Pace::Nothing ? "reads nothing" : "trickles 1 KiB at a time");
    const size_t before = service->transfersDone();
    Downloader slow;
    ASSERT_TRUE(slow.connect(service->localPort()));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool failed = false;
    {
      SlowReader reader(slow.fd(), pace);
      failed = service->enqueue({root, "large.csv"}) && service->enqueue({root, "next.csv"}) &&
               waitDone(before + 1);
    }
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failed) << "the transfer still runs";
    EXPECT_NE(output.find("sendSize: -1\n"), std::string::npos) << output.substr(0, 400);
    EXPECT_NE(errors.find("Download of " + root + "large.csv given up: "), std::string::npos)
        << errors;
    slow.close();
    // The next downloader gets the next file.
    Downloader following;
    ASSERT_TRUE(following.connect(service->localPort()));
    std::string bytes;
    ASSERT_TRUE(following.read(next.size(), bytes));
    EXPECT_TRUE(bytes == next);
    ASSERT_TRUE(waitDone(before + 2));
  }
}

// A floor rate far below any transfer's (the key takes any rate above 0) gives a time limit
// beyond what the clock holds: the transfer then has none but the no-progress limit.
TEST_F(Downloads, AFloorRateNearZeroLeavesOnlyTheNoProgressLimit) {
  topsidelink::DownloadLimits limits;
  limits.floorBytesPerSecond = 1e-300;
  openService(limits);
  const std::string content = makeFile("large.csv", 64 << 20);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(service->enqueue({root, "large.csv"}));
  Downloader downloader;
  ASSERT_TRUE(downloader.connect(service->localPort()));
  std::string bytes;
  const bool whole = downloader.read(content.size(), bytes);
  const bool done = waitDone(1);
  testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(whole) << bytes.size() << " bytes; " << errors;
  EXPECT_TRUE(bytes == content);
  EXPECT_TRUE(done);
  EXPECT_EQ(errors, "");
}

TEST_F(Downloads, TheQueueHoldsAtMostItsLimitAndDropsTheRestWithOneLineEach) {
  makeFile("a.csv", 10);
  testing::internal::CaptureStderr();
  size_t accepted = 0;
  for (size_t i = 0; i < topsidelink::DownloadService::kQueueLimit + 76; ++i)
    if (service->enqueue({root, "a.csv"})) ++accepted;
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(accepted, topsidelink::DownloadService::kQueueLimit);
  EXPECT_EQ(service->pending(), topsidelink::DownloadService::kQueueLimit);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 76);
  EXPECT_EQ(errors.rfind("Download queue full (1024 transfers); " + root + "a.csv dropped\n", 0),
            0u);
}

TEST_F(Downloads, ARestartRebindsThePortWhileTheOldConnectionCloses) {
  const std::string content = makeFile("a.csv", 10);
  const uint16_t port = service->localPort();
  Downloader downloader;
  ASSERT_TRUE(downloader.connect(port));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(service->enqueue({root, "a.csv"}));
  std::string bytes;
  ASSERT_TRUE(downloader.read(content.size(), bytes));
  ASSERT_TRUE(waitDone(1));
  // The service closes its side first, so the port stays in its closing wait.
  service.reset();
  ASSERT_TRUE(downloader.atEnd());
  service = std::make_unique<topsidelink::DownloadService>();
  service->open(port);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(service->isListening()) << output;
  EXPECT_EQ(output.find("bind socket error"), std::string::npos) << output;
}

// The floor rate as the application's block key.
class DownloadFloorRate : public TopsideLinkFixture {
 protected:
  // Started with the block lines; what it printed on standard error meanwhile.
  std::string startWith(const std::string& blockLines,
                        topsidelink::Timeouts timeouts = topsidelink::Timeouts()) {
    testing::internal::CaptureStderr();
    start("LogDir = " + scratchDir() + "/logs\n", timeouts, blockLines);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(DownloadFloorRate, TheKeyIsReadAndAValueThatIsNoRateKeepsTheDefault) {
  const struct {
    std::string line;
    double rate;
  } rows[] = {{"", 32768},
              {"  DownloadFloorRate = 1024\n", 1024},
              {"  downloadfloorrate = 2.5e6\n", 2.5e6},
              {"  DownloadFloorRate = 0.5\n", 0.5}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(startWith(row.line), "");
    EXPECT_EQ(app->downloadService().limits().floorBytesPerSecond, row.rate);
    EXPECT_EQ(app->downloadService().limits().noProgressSeconds, 30);
  }
  for (const char* value : {"0", "-1", "abc", "1e400", "nan", "32 KiB"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(startWith(std::string("  DownloadFloorRate = ") + value + "\n"),
              std::string("Ignored DownloadFloorRate = ") + value +
                  ": not a rate in bytes per second (above 0); keeping 32768.\n");
    EXPECT_EQ(app->downloadService().limits().floorBytesPerSecond, 32768);
  }
}

// A downloader that takes the file steadily but more slowly than the limits the test hands the
// service (a 64 MiB file within 2 s of no progress plus its size at 1 GiB/s) is cut off under
// those limits, and served whole once the key sets the floor below its pace. The file is far
// larger than what the connection holds, so the downloader's pace is the transfer's.
TEST_F(DownloadFloorRate, ASteadyDownloaderAboveTheFloorIsServedWhole) {
  topsidelink::Timeouts timeouts;
  timeouts.downloads.noProgressSeconds = 2;
  timeouts.downloads.floorBytesPerSecond = 1 << 30;
  EXPECT_EQ(startWith("  DownloadFloorRate = 32768\n", timeouts), "");
  const std::string run = "alpha/2023-11-16/103058";
  fs::create_directories(scratchDir() + "/logs/" + run);
  std::string content(64 << 20, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) % 251);
  std::ofstream(scratchDir() + "/logs/" + run + "/auv.csv", std::ios::binary) << content;

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  dispatch(logBookRequest(IMC::LogBookControl::LBC_GET, "RETR",
                          R"({")" + run + R"(": {"auv": {"file": "auv.csv"}}})"));
  Downloader downloader;
  ASSERT_TRUE(downloader.connect(app->downloadPort()));
  std::string bytes;
  // At most 16 KiB a millisecond: 4 s or more for the file.
  const bool whole = downloader.read(content.size(), bytes, 16 << 10);
  const bool done = testsupport::WaitUntil(
      [&] { return app->downloadService().transfersDone() == 1; }, kPatience);
  testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(whole) << bytes.size() << " bytes of " << content.size() << "; " << errors;
  EXPECT_TRUE(bytes == content);
  EXPECT_TRUE(done);
  EXPECT_EQ(errors, "");
}

}  // namespace
