// The window on a virtual X server: buttons pressed with xdotool send their requests to the fake
// plan server, replies are drained while the window is open, each opening shows the default
// texts again, and a warning shows on the last window's status line. Skipped where no X server
// can be started.
#include <FL/Fl.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Window.H>
#include <sys/wait.h>

#include <atomic>
#include <functional>
#include <thread>

#include "JsonText.h"
#include "OrderDeskFixture.h"
#include "ProcessSupport.h"
#include "VirtualDisplay.h"

namespace {

std::atomic<bool> g_closeWindows{false};

// Runs inside the toolkit's event loop: hides every window once the test asks for it, which
// ends the loop.
void closeWhenAsked(void*) {
  if (!g_closeWindows) {
    Fl::repeat_timeout(0.02, closeWhenAsked);
    return;
  }
  while (Fl_Window* window = Fl::first_window()) window->hide();
}

class OrderDeskWindow : public OrderDeskTest {
 protected:
  static void SetUpTestSuite() {
    display = new VirtualDisplay;
    started = display->start(&why);
    if (started) setenv("DISPLAY", display->name().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete display;
    display = nullptr;
  }

  void SetUp() override {
    OrderDeskTest::SetUp();
    if (IsSkipped()) return;
    if (!started) GTEST_SKIP() << "no X server for the window tests: " << why;
  }

  // Opens the window (SendTask = "true", then a step) and runs `whileOpen` on another thread
  // meanwhile; the window closes once that returns.
  void openWindow(const std::function<void()>& whileOpen) {
    clock.Advance(1);  // a new request each time: a command posting is taken once
    harness->Mail({str("SendTask", "true")});
    g_closeWindows = false;
    Fl::add_timeout(0.02, closeWhenAsked);
    std::thread helper([&] {
      whileOpen();
      g_closeWindows = true;
    });
    EXPECT_TRUE(harness->Step());
    helper.join();
    Fl::remove_timeout(closeWhenAsked);
  }

  // Runs xdotool with the given arguments; true when it exited with status 0.
  static bool runXdotool(const std::vector<std::string>& args) {
    testsupport::ChildProcess tool;
    int status = 0;
    return tool.Start("/usr/bin/xdotool", args) && tool.Wait(kPatience, &status) &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Runs xdotool on the "task config" window once it is visible, with the given commands
  // after the search (the window is %1); true when it succeeded.
  static bool xdotool(const std::vector<std::string>& commands) {
    std::vector<std::string> args{"search", "--sync", "--onlyvisible", "--name", "^task config$"};
    args.insert(args.end(), commands.begin(), commands.end());
    return runXdotool(args);
  }

  // True while the X server shows a "task config" window (asked at once, without waiting).
  static bool windowViewable() {
    return runXdotool({"search", "--onlyvisible", "--name", "^task config$"});
  }

  // Escape to the window that has the input focus, on the XTEST keyboard (a key sent to the
  // window itself would fail: the window is gone before the key is released).
  static bool pressEscape() { return runXdotool({"key", "Escape"}); }

  static bool press(int x, int y) {
    return xdotool({"mousemove", "--sync", "--window", "%1", std::to_string(x), std::to_string(y),
                    "click", "1"});
  }

  static VirtualDisplay* display;
  static bool started;
  static std::string why;
};

VirtualDisplay* OrderDeskWindow::display = nullptr;
bool OrderDeskWindow::started = false;
std::string OrderDeskWindow::why;

TEST_F(OrderDeskWindow, ButtonsSendTheirRequestsAndRepliesDrainWhileOpen) {
  ASSERT_TRUE(start());
  bool visible = false;
  bool drained = false;
  bool pressed = true;
  bool arrived = false;
  openWindow([&] {
    visible = xdotool({});
    if (!visible) return;
    // Far more replies than the connection holds: the open window must keep reading.
    drained = server.sendVolume(64u << 20, kPatience);
    const int centres[][2] = {{50, 20}, {150, 20}, {250, 20}, {340, 20}};
    for (const auto& centre : centres) pressed = press(centre[0], centre[1]) && pressed;
    arrived = server.waitForMessages(4, kPatience);
  });
  ASSERT_TRUE(visible) << "xdotool did not find the window";
  EXPECT_TRUE(drained);
  EXPECT_TRUE(pressed);
  ASSERT_TRUE(arrived) << server.messages().size() << " requests arrived";

  const struct {
    int op;
    const char* plan;
  } expected[] = {
      {0, "east_waypt_survey"}, {0, "west_waypt_survey"}, {0, "east_waypt_survey"}, {5, ""}};
  for (size_t i = 0; i < 4; ++i) {
    const IMC::PlanDB* request = server.messageAs<IMC::PlanDB>(i);
    ASSERT_NE(request, nullptr) << i;
    EXPECT_EQ(request->op, expected[i].op) << i;
    if (*expected[i].plan == '\0') {
      EXPECT_EQ(request->info, "");
      continue;
    }
    Json::Value record;
    ASSERT_TRUE(jsontext::parseJsonObject(request->info, record)) << request->info;
    EXPECT_EQ(record["name"].asString(), expected[i].plan);
  }
  const std::string printed = out.text();
  EXPECT_NE(printed.find("editView = true\nerror=0editView0\n"), std::string::npos) << printed;
  EXPECT_EQ(err.text(), "");
}

TEST_F(OrderDeskWindow, AClosedWindowIsGoneFromTheScreenOnceTheLoopReturns) {
  ASSERT_TRUE(start());
  bool visible = false;
  bool escaped = false;
  // The operator's Escape hides the window from inside the toolkit's event handling.
  openWindow([&] {
    visible = xdotool({}) && windowViewable();
    escaped = visible && xdotool({"windowfocus", "--sync", "%1"}) && pressEscape();
  });
  ASSERT_TRUE(visible) << "xdotool did not find the window";
  ASSERT_TRUE(escaped);
  EXPECT_FALSE(windowViewable()) << "the X server still shows the closed window";
}

TEST_F(OrderDeskWindow, EachOpeningShowsTheDefaultsAndWarningsMarkTheLastWindow) {
  ASSERT_TRUE(start());
  openWindow([] { xdotool({}); });
  Fl_Window* first = app->lastWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->shown() && first->visible());
  Fl_Output* firstStatus = app->statusLine();
  for (Fl_Input_* input : app->pathTrackingInputs()) input->value("typed");

  harness->Mail({str("BHV_WARNING", "depth limit")});
  out.take();
  ASSERT_TRUE(harness->Step());
  EXPECT_EQ(out.take(), "error=1editView0\n");
  EXPECT_STREQ(firstStatus->value(), "parameter incorrect");

  openWindow([] { xdotool({}); });
  EXPECT_NE(app->lastWindow(), first);
  EXPECT_STREQ(app->statusLine()->value(), "") << "opening clears the warning";
  EXPECT_STREQ(firstStatus->value(), "parameter incorrect") << "old windows stay as they were";
  EXPECT_FALSE(app->errorSet());
  const char* const defaults[] = {"5", "true", "15.0", "8", "1", "10.0", "3", ""};
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(app->pathTrackingInputs()[i]->value(), defaults[i]) << i;
    EXPECT_EQ(app->pathTrackingInputs()[i]->window(), app->lastWindow()) << i;
  }
}

}  // namespace
