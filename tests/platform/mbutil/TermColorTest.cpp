/*
 * Checks the terminal colour helpers and the release banner, capturing what they write to stdout.
 */
#include <gtest/gtest.h>

#include <string>

#include "mbutil/MBUtils.h"
#include "mbutil/ReleaseInfo.h"

namespace {

TEST(TermColor, Table) {
  // Colour names map to ANSI escape codes whatever their case; an empty, missing or unknown name
  // gives the reset code.
  EXPECT_EQ(termColor("green"), "\033[32m");
  EXPECT_EQ(termColor("blue"), "\033[34m");
  EXPECT_EQ(termColor("magenta"), "\033[35m");
  EXPECT_EQ(termColor("Red"), "\033[31m");
  EXPECT_EQ(termColor(""), "\033[0m");
  EXPECT_EQ(termColor(), "\033[0m");
  EXPECT_EQ(termColor("no-such-colour"), "\033[0m");
}

TEST(LinePrinters, ColourTextResetSecondTextBreak) {
  testing::internal::CaptureStdout();
  blk("plain", "tail");
  blu("blue");
  mag("mag", " more");
  // blk starts with the reset code and adds none after its text. The coloured printers reset after
  // the first text, so the second text prints uncoloured.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\033[0mplaintail\n"
            "\033[34mblue\033[0m\n"
            "\033[35mmag\033[0m more\n");
}

TEST(ReleaseInfo, NamesProgramAndLicence) {
  const std::string banner = releaseInfoText("pHullLink", "gpl");
  EXPECT_NE(banner.find("pHullLink"), std::string::npos);
  EXPECT_NE(banner.find("gpl"), std::string::npos);
  EXPECT_EQ(banner.back(), '\n');
  testing::internal::CaptureStdout();
  showReleaseInfo("pHullLink", "gpl");
  // showReleaseInfo prints exactly the text that releaseInfoText returns.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), banner);
}

}  // namespace
