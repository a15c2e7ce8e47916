// The fixture of an application's unit tests: the application object under the in-process
// harness (MOOS::AppHarness) on a fake clock, message builders, mail and step helpers and a
// scratch folder. A program's fixture derives from it and adds its own helpers (an application
// that prints to streams it is given gets testsupport::CapturedStream members there):
//
//   class HullLinkFixture : public testsupport::AppFixture<HullLink> {
//    protected:
//     void start(hulllink::BoardEndpoint board = {}) {
//       ASSERT_TRUE(startApp("pHullLink", "ProcessConfig = pHullLink\n{\n  AppTick = 4\n}\n",
//                            board));
//     }
//   };
//   TEST_F(HullLinkFixture, Posts) {
//     start();
//     mail({num("uManual_enable_cmd", 1)});
//     step(0.25);
//     EXPECT_EQ(textsOf("uDevice_monitor_fb").size(), 1u);   // numbersOf(...) for numbers
//   }
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ProcessSupport.h"
#include "moos/AppHarness.h"

namespace testsupport {

template <typename App>
class AppFixture : public ::testing::Test {
 protected:
  // The fake clock starts at `start_time` (MOOS time, seconds).
  explicit AppFixture(double start_time = 1000.0) : clock(start_time) {}

  // Ends the harness, then the application, and removes the scratch folder.
  void TearDown() override {
    harness.reset();
    app.reset();
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
  }

  // A new application, made from `args`, under a new harness that gives it the process name
  // and the mission text; the previous ones end first. Nothing of the application runs yet.
  template <typename... Args>
  void makeApp(const std::string& name, const std::string& mission_text, Args&&... args) {
    harness.reset();
    app = std::make_unique<App>(std::forward<Args>(args)...);
    harness = std::make_unique<MOOS::AppHarness>(*app, name, mission_text);
  }
  // makeApp, then the start-up; what OnStartUp returned.
  template <typename... Args>
  bool startApp(const std::string& name, const std::string& mission_text, Args&&... args) {
    makeApp(name, mission_text, std::forward<Args>(args)...);
    return harness->StartUp();
  }

  // Messages as the bus delivers them, from "pTester", time-stamped now or at `time`. The
  // application starts (for the rules on commands posted before the start) at the fake clock's
  // time when makeApp or startApp makes it: the fixture's start_time unless the test moved the
  // clock first. A posting stamped earlier plays the server's current value from before the
  // start; one stamped later than now, a posting made before the clock was set back.
  static CMOOSMsg num(const std::string& key, double value) {
    return MOOS::AppHarness::Num(key, value);
  }
  static CMOOSMsg num(const std::string& key, double value, double time) {
    return MOOS::AppHarness::Num(key, value, time);
  }
  static CMOOSMsg str(const std::string& key, const std::string& value) {
    return MOOS::AppHarness::Str(key, value);
  }
  static CMOOSMsg str(const std::string& key, const std::string& value, double time) {
    return MOOS::AppHarness::Str(key, value, time);
  }

  // Hands one batch to the application; what OnNewMail returned.
  bool mail(std::initializer_list<CMOOSMsg> batch) { return harness->Mail(batch); }
  bool mail(MOOSMSG_LIST batch) { return harness->Mail(std::move(batch)); }
  // Moves the clock on by `seconds`, then runs one step; what Iterate returned.
  bool step(double seconds = 0) {
    clock.Advance(seconds);
    return harness->Step();
  }

  // The texts of the postings of `key` so far, in order.
  std::vector<std::string> textsOf(const std::string& key) const {
    std::vector<std::string> texts;
    for (const CMOOSMsg& msg : harness->PostingsOf(key)) texts.push_back(msg.GetString());
    return texts;
  }
  // The numbers of the postings of `key` so far, in order (0 for a posting of a text).
  std::vector<double> numbersOf(const std::string& key) const {
    std::vector<double> numbers;
    for (const CMOOSMsg& msg : harness->PostingsOf(key)) numbers.push_back(msg.GetDouble());
    return numbers;
  }

  // A folder of the test's own, made on first use and removed by TearDown.
  const std::string& scratchDir() {
    if (scratch.empty()) scratch = MakeTempDir();
    return scratch;
  }

  MOOS::FakeClock clock;
  std::unique_ptr<App> app;
  std::unique_ptr<MOOS::AppHarness> harness;
  std::string scratch;  // "" until scratchDir()
};

}  // namespace testsupport
