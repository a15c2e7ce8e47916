// The emulator's own block of the mission file: where the simulation is and which local port
// takes its state datagrams.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "moos/MOOSMsg.h"

namespace benchboard {

struct EmulatorSettings {
  std::string matlab_host = "127.0.0.1";  // MATLAB_HOST: where command datagrams go
  long matalb_port = 8085;                // MATLAB_PORT
  long local_port = 8080;                 // LOCAL_PORT: state datagrams in, command datagrams out
};

struct EmulatorSettingsRead {
  EmulatorSettings settings;
  std::vector<std::string> config_warnings;  // bad values, the default kept
  std::vector<std::string> unhandled_lines;  // lines whose name is not a setting, as written
};

// Reads the block's lines ("NAME = value", names in any case). The upper-case name of every
// line is printed on `names_out`, one per line. Numbers read as atof does; a port is truncated
// toward zero and must lie in 1..65535, else the default stays. PREFIX, START_X, START_Y,
// START_Z and START_HEADING are accepted and have no effect; the platform's own keys
// (AppTick, CommsTick, the report keys) are left to the platform.
EmulatorSettingsRead readEmulatorSettings(const STRING_LIST& lines, std::ostream& names_out);

}  // namespace benchboard
