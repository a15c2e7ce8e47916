// The task-sending window's bus handling, steps and connection, without a display: what opens
// the window, what the warning does, what happens with no display or no plan server, and that
// the server's replies never fill the connection.
#include <atomic>
#include <cstdlib>
#include <thread>

#include "OrderDeskFixture.h"
#include "ProcessSupport.h"

namespace {

// 64 << 20 bytes, that is 67,108,864.
constexpr size_t kReplyVolume = 64u << 20;

TEST_F(OrderDeskTest, OnlyTheExactTextTrueAsksForTheWindow) {
  ASSERT_TRUE(start());
  struct Case {
    CMOOSMsg mail;
    bool opens;
  };
  // Only the last case opens the window. A case-changed value, "1", a trailing space, "false", a
  // numeric 1 and "true" on another key must each leave the request unset.
  const Case cases[] = {{str("SendTask", "True"), false},
                        {str("SendTask", "1"), false},
                        {str("SendTask", "true "), false},
                        {str("SendTask", "false"), false},
                        {MOOS::AppHarness::Num("SendTask", 1), false},
                        {str("Other", "true"), false},
                        {str("SendTask", "true"), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mail.TraceLine());
    harness->Mail({c.mail});
    EXPECT_EQ(app->editViewRequested(), c.opens);
    // Every mail, opening or not, is echoed to out as its trace line plus a newline.
    EXPECT_EQ(out.take(), c.mail.TraceLine() + "\n") << "each mail is traced";
    EXPECT_EQ(err.take(), "") << "a value that does not open the window is ignored silently";
  }
}

TEST_F(OrderDeskTest, WithoutADisplayOneLineExplainsAndTheProgramGoesOn) {
  ASSERT_TRUE(start());
  const char* const displays[] = {nullptr, "", ":975"};
  // Covers DISPLAY unset, empty, and naming a display with no server behind it.
  for (const char* display : displays) {
    SCOPED_TRACE(display == nullptr ? "DISPLAY unset" : display);
    if (display == nullptr)
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", display, 1);
    // Advancing the clock gives this SendTask mail a new time, so it is taken as a fresh request.
    clock.Advance(1);  // a new request each time
    harness->Mail({str("SendTask", "true")});
    // Drops the mail's trace line so the check below sees only what the step printed.
    out.take();
    ASSERT_TRUE(harness->Step());
    const std::string errors = err.take();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("display"), std::string::npos) << errors;
    // The step line has the form error=<flag>editView<flag>. Here the request has already been
    // consumed, so editView is 0.
    EXPECT_EQ(out.take(), "error=0editView0\n");
    EXPECT_EQ(app->lastWindow(), nullptr);
    ASSERT_TRUE(harness->Step());
    EXPECT_EQ(err.take(), "") << "the request is dropped, not retried at every step";
  }
  unsetenv("DISPLAY");
}

// A warning takes effect on delivery, without a step. It must be a non-empty string: an empty or
// numeric one changes nothing, and an empty one does not clear a set flag.
TEST_F(OrderDeskTest, AnyNonEmptyWarningSetsTheErrorFlagUntilTheNextOpening) {
  ASSERT_TRUE(start());
  harness->Mail({str("BHV_WARNING", ""), MOOS::AppHarness::Num("BHV_WARNING", 3)});
  ASSERT_TRUE(harness->Step());
  EXPECT_FALSE(app->errorSet());
  EXPECT_EQ(err.take(), "") << "an empty or numeric warning is ignored silently";
  out.take();
  ASSERT_TRUE(harness->Step());
  EXPECT_EQ(out.take(), "error=0editView0\n");
  harness->Mail({str("BHV_WARNING", "speed out of range")});
  EXPECT_TRUE(app->errorSet());
  out.take();
  // Two steps both print error=1, showing that the flag lasts from step to step.
  for (int step = 0; step < 2; ++step) {
    ASSERT_TRUE(harness->Step());
    EXPECT_EQ(out.take(), "error=1editView0\n");
  }
  harness->Mail({str("BHV_WARNING", "")});
  EXPECT_TRUE(app->errorSet()) << "an empty warning does not clear it";
}

TEST_F(OrderDeskTest, ConnectionPostsSendTaskFalseAndSubscribes) {
  ASSERT_TRUE(start());
  // Clearing first leaves only the subscriptions made by Connect to compare below, in the order
  // SendTask, then BHV_WARNING.
  harness->ClearRegistrations();
  ASSERT_TRUE(harness->Connect());
  const std::vector<CMOOSMsg> posted = harness->PostingsOf("SendTask");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_TRUE(posted[0].IsString());
  EXPECT_EQ(posted[0].GetString(), "false");
  EXPECT_EQ(harness->Registrations(), (std::vector<std::string>{"SendTask", "BHV_WARNING"}));
}

TEST_F(OrderDeskTest, WithoutAPlanServerStartUpFails) {
  // No listener is opened, so the connection at start-up is refused. Start-up fails with exactly
  // that one line on err.
  EXPECT_FALSE(start(false));
  EXPECT_EQ(err.text(), "connect: Connection refused\n");
}

TEST_F(OrderDeskTest, RepliesAreReadAndDroppedAtEachStep) {
  ASSERT_TRUE(start());
  // Far more than the connection's buffers hold: it all goes only if the steps keep reading.
  std::atomic<bool> done{false};
  bool sent = false;
  // Sends the volume on another thread while this thread steps. The send can finish only if each
  // step keeps reading.
  std::thread replies([&] {
    sent = server.sendVolume(kReplyVolume, kPatience);
    done = true;
  });
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        harness->Step();
        return done.load();
      },
      2 * kPatience));
  replies.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(err.text(), "");

  server.closeConnection();
  // Steps until the closed connection is reported. One more step must then print nothing.
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        harness->Step();
        return !err.text().empty();
      },
      kPatience));
  EXPECT_EQ(err.take(), "read: connection closed by peer\n");
  ASSERT_TRUE(harness->Step());
  EXPECT_EQ(err.take(), "") << "a closed connection is no longer read";
}

}  // namespace
