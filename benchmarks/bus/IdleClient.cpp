// bus_idle_client NAME [--moos_...]: an application that subscribes to nothing, posts nothing
// and does nothing at each step; what it costs is the frame's own idle cost. Run by bus_bench.
#include <cstdio>

#include "moos/MOOSApp.h"

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bus_idle_client NAME [--moos_host=H] [--moos_port=P] ...\n");
    return 1;
  }
  CMOOSApp app;
  return app.Run(argv[1], "", argc, argv) ? 0 : 1;
}
