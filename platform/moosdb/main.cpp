// MOOSDB [mission.moos] [--moos_host=H] [--moos_port=P]
// Serves the bus on the mission file's ServerHost:ServerPort (defaults localhost:9000).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DbServer.h"
#include "moos/MOOSTime.h"
#include "moos/ProcessConfigReader.h"

namespace {

bool ParsePort(const std::string& text, int& port) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 1 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

void Usage() {
  std::printf(
      "Usage: MOOSDB [mission.moos] [--moos_host=HOST] [--moos_port=PORT]\n"
      "Serves the bus on the mission file's ServerHost and ServerPort (defaults: localhost, "
      "9000).\n");
}

}  // namespace

int main(int argc, char* argv[]) {
  signal(SIGPIPE, SIG_IGN);
  std::string mission, host_switch, port_switch;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      Usage();
      return 0;
    } else if (argument.rfind("--moos_host=", 0) == 0) {
      host_switch = argument.substr(12);
    } else if (argument.rfind("--moos_port=", 0) == 0) {
      port_switch = argument.substr(12);
    } else if (argument.rfind("--", 0) == 0) {
      // other switches of the platform are ignored
    } else if (mission.empty()) {
      mission = argument;
    } else {
      MOOSFail("MOOSDB: unexpected argument \"%s\"", argument.c_str());
      Usage();
      return 1;
    }
  }

  CProcessConfigReader reader;
  if (!reader.SetFile(mission)) {
    MOOSFail("MOOSDB: cannot read the mission file \"%s\"", mission.c_str());
    return 1;
  }
  MOOS::DbServer::Options options;
  std::string text;
  if (reader.GetValue("ServerHost", text) && !text.empty()) options.host = text;
  if (reader.GetValue("ServerPort", text) && !ParsePort(text, options.port)) {
    MOOSFail("MOOSDB: invalid ServerPort \"%s\"", text.c_str());
    return 1;
  }
  if (reader.GetValue("Community", text) && !text.empty()) options.community = text;
  if (!host_switch.empty()) options.host = host_switch;
  if (!port_switch.empty() && !ParsePort(port_switch, options.port)) {
    MOOSFail("MOOSDB: invalid port \"%s\"", port_switch.c_str());
    return 1;
  }

  MOOS::DbServer server(options);
  std::string error;
  if (!server.Listen(error)) {
    MOOSFail("MOOSDB: %s", error.c_str());
    return 1;
  }
  MOOSTrace("MOOSDB: serving community %s on %s:%d\n", options.community.c_str(),
            options.host.c_str(), server.Port());
  server.Serve();
  return 0;
}
