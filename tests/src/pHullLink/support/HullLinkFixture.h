// A HullLink under the in-process harness on a fake clock (testsupport::AppFixture), with a
// scratch folder for origin files, and a helper that reads back the command image.
#pragma once

#include <string>
#include <vector>

#include "AppFixture.h"
#include "HullLink.h"

class HullLinkFixture : public testsupport::AppFixture<HullLink> {
 protected:
  // Starts the application with the given global lines and its own block, which holds the
  // step rates and `block` (lines ending in a line break).
  void start(const std::string& globals = "", hulllink::BoardEndpoint board = {},
             const std::string& block = "") {
    ASSERT_TRUE(startApp("pHullLink",
                         globals +
                             "\nProcessConfig = pHullLink\n{\n  AppTick = 4\n  CommsTick = 4\n" +
                             block + "}\n",
                         board));
  }

  // The command frame the application would write now.
  std::vector<uint8_t> frameBytes() {
    std::vector<uint8_t> frame(kCommandFrameSize);
    EXPECT_EQ(app->serializeMessage(frame.data()), 0);
    return frame;
  }
};
