// MOOSDB [mission.moos] [--moos_host=H] [--moos_port=P]
// Serves the bus on the mission file's ServerHost:ServerPort (defaults localhost:9000).
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DbServer.h"
#include "moos/MOOSTime.h"
#include "moos/ProcessConfigReader.h"
#include "moos/ServerSettings.h"

namespace {

// Printed on standard output, since asking for help is not an error.
void Usage() {
  std::printf(
      "Usage: MOOSDB [mission.moos] [--moos_host=HOST] [--moos_port=PORT]\n"
      "Serves the bus on the mission file's ServerHost and ServerPort (defaults: localhost, "
      "9000).\n");
}

}  // namespace

int main(int argc, char* argv[]) {
  // Ignoring SIGPIPE makes a write to a closed socket fail with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  std::string mission;
  std::vector<std::string> switches;
  // Arguments starting with "--" are kept for later; the first other argument is the mission file,
  // and any further one is an error.
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      Usage();
      return 0;
    } else if (argument.rfind("--", 0) == 0) {
      switches.push_back(argument);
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
  MOOS::ServerSettings settings;
  std::string error;
  bool ok = settings.Read(reader, error);
  // Switches are applied after the mission file's settings, so they override them. The loop stops
  // at the first invalid switch.
  for (size_t i = 0; ok && i < switches.size(); ++i) {
    bool taken = false;  // other switches of the platform are ignored
    ok = settings.TakeSwitch(switches[i], taken, error);
  }
  if (!ok) {
    MOOSFail("MOOSDB: %s", error.c_str());
    return 1;
  }
  // Only host, port and community come from the settings; every other option keeps its default.
  MOOS::DbServer::Options options;
  options.host = settings.host;
  options.port = settings.port;
  options.community = settings.community;

  MOOS::DbServer server(options);
  if (!server.Listen(error)) {
    MOOSFail("MOOSDB: %s", error.c_str());
    return 1;
  }
  // Port() is printed rather than the option, because port 0 binds whatever port is free.
  MOOSTrace("MOOSDB: serving community %s on %s:%d\n", options.community.c_str(),
            options.host.c_str(), server.Port());
  server.Serve();
  return 0;
}
