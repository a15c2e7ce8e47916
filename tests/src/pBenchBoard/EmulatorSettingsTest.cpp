/*
 * Checks how single configuration lines become emulator settings. Each key is matched whatever its
 * case. A bad port keeps the default and adds one warning naming the key and that default. Lines
 * with keys the reader does not know come back unhandled. Every key read is also written
 * upper-cased, one per line, to the stream passed in.
 */
#include "EmulatorSettings.h"

#include <gtest/gtest.h>

#include <sstream>

namespace benchboard {
namespace {

// One config line and what reading it alone must give: the three settings, the number of warnings
// and the number of unhandled lines.
struct SettingCase {
  const char* line;
  std::string host;
  long matlab_port;
  long local_port;
  size_t config_warnings;
  size_t unhandled;
};

TEST(EmulatorSettings, Table) {
  const SettingCase cases[] = {
      {"MATLAB_HOST = 10.0.0.7", "10.0.0.7", 8085, 8080, 0, 0},
      {"matlab_port = 9000", "127.0.0.1", 9000, 8080, 0, 0},
      {"Local_Port=9100.9", "127.0.0.1", 8085, 9100, 0, 0},
      {"LOCAL_PORT = 65535", "127.0.0.1", 8085, 65535, 0, 0},
      {"LOCAL_PORT = 1", "127.0.0.1", 8085, 1, 0, 0},
      {"LOCAL_PORT = 0", "127.0.0.1", 8085, 8080, 1, 0},
      {"LOCAL_PORT = 0.5", "127.0.0.1", 8085, 8080, 1, 0},
      {"MATLAB_PORT = 65536", "127.0.0.1", 8085, 8080, 1, 0},
      {"MATLAB_PORT = -9000", "127.0.0.1", 8085, 8080, 1, 0},
      {"MATLAB_PORT = nine", "127.0.0.1", 8085, 8080, 1, 0},
      {"MATLAB_PORT = nan", "127.0.0.1", 8085, 8080, 1, 0},
      {"MATLAB_PORT = 1e300", "127.0.0.1", 8085, 8080, 1, 0},
      {"PREFIX = NAV", "127.0.0.1", 8085, 8080, 0, 0},
      {"START_HEADING = 90", "127.0.0.1", 8085, 8080, 0, 0},
      {"AppTick = 4", "127.0.0.1", 8085, 8080, 0, 0},
      {"SPEED = 3", "127.0.0.1", 8085, 8080, 0, 1},
      {"no equals sign", "127.0.0.1", 8085, 8080, 0, 1},
  };
  for (const SettingCase& c : cases) {
    std::ostringstream names;
    // Each line is read alone, so no earlier row can change this row's result.
    const EmulatorSettingsRead read = readEmulatorSettings({c.line}, names);
    EXPECT_EQ(read.settings.matlab_host, c.host) << c.line;
    EXPECT_EQ(read.settings.matalb_port, c.matlab_port) << c.line;
    EXPECT_EQ(read.settings.local_port, c.local_port) << c.line;
    EXPECT_EQ(read.config_warnings.size(), c.config_warnings) << c.line;
    ASSERT_EQ(read.unhandled_lines.size(), c.unhandled) << c.line;
    // An unhandled line comes back word for word, spacing and case included.
    if (c.unhandled == 1) {
      EXPECT_EQ(read.unhandled_lines[0], c.line);
    }
  }
}

// The names are printed in input order, and an unhandled key such as speed is printed too.
TEST(EmulatorSettings, EveryNameIsPrintedInUpperCase) {
  std::ostringstream names;
  readEmulatorSettings({"AppTick = 4", "matlab_host = sim", "speed = 3"}, names);
  EXPECT_EQ(names.str(), "APPTICK\nMATLAB_HOST\nSPEED\n");
}

TEST(EmulatorSettings, BadPortWarningNamesTheKeyAndTheDefaultKept) {
  std::ostringstream names;
  const EmulatorSettingsRead read = readEmulatorSettings({"LOCAL_PORT = 70000"}, names);
  ASSERT_EQ(read.config_warnings.size(), 1u);
  EXPECT_NE(read.config_warnings[0].find("LOCAL_PORT"), std::string::npos);
  EXPECT_NE(read.config_warnings[0].find("8080"), std::string::npos);
}

}  // namespace
}  // namespace benchboard
