// Where the bus server is: the mission file's global ServerHost, ServerPort and Community, with
// the platform's "--moos_host=" and "--moos_port=" switches on top. Shared by the run loop,
// the MOOSDB and the tools.
#pragma once

#include <string>

#include "moos/ProcessConfigReader.h"

namespace MOOS {

struct ServerSettings {
  std::string host = "localhost";
  int port = 9000;
  std::string community = "#1";

  // Takes the global values of the mission; false (with `error`) for an invalid port.
  bool Read(const CProcessConfigReader& mission, std::string& error);
  // Takes "--moos_host=H" or "--moos_port=P". Returns false for an invalid value (with
  // `error`); `taken` tells whether the argument was one of these switches.
  bool TakeSwitch(const std::string& argument, bool& taken, std::string& error);
};

// A port number written as text: a whole number from 1 to 65535.
bool ParsePortNumber(const std::string& text, int& port);

}  // namespace MOOS
