// A HullLink under the in-process harness on a fake clock, with a scratch folder for origin
// files, and helpers that build mail and read back the command image.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HullLink.h"
#include "ProcessSupport.h"
#include "moos/AppHarness.h"

class HullLinkFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    harness.reset();
    app.reset();
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
  }

  // Starts the application with the given global lines and its own block, which holds the
  // step rates and `block` (lines ending in a line break).
  void start(const std::string& globals = "", hulllink::BoardEndpoint board = {},
             const std::string& block = "") {
    app = std::make_unique<HullLink>(board);
    harness = std::make_unique<MOOS::AppHarness>(
        *app, "pHullLink",
        globals + "\nProcessConfig = pHullLink\n{\n  AppTick = 4\n  CommsTick = 4\n" + block +
            "}\n");
    ASSERT_TRUE(harness->StartUp());
  }

  const std::string& scratchDir() {
    if (scratch.empty()) scratch = testsupport::MakeTempDir();
    return scratch;
  }

  static CMOOSMsg num(const std::string& key, double value) {
    return MOOS::AppHarness::Num(key, value);
  }
  static CMOOSMsg str(const std::string& key, const std::string& value) {
    return MOOS::AppHarness::Str(key, value);
  }

  bool mail(std::initializer_list<CMOOSMsg> batch) { return harness->Mail(batch); }

  // The command frame the application would write now.
  std::vector<uint8_t> frameBytes() {
    std::vector<uint8_t> frame(kCommandFrameSize);
    EXPECT_EQ(app->serializeMessage(frame.data()), 0);
    return frame;
  }

  MOOS::FakeClock clock{1000.0};
  std::unique_ptr<HullLink> app;
  std::unique_ptr<MOOS::AppHarness> harness;
  std::string scratch;
};
