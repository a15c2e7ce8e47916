// Idle cost of bus clients: N processes of each given application program, connected to the
// server and doing nothing at AppTick = CommsTick = F, and the processor time each one uses,
// read from /proc. The programs of one run are measured side by side, at the same time.
#pragma once

#include <string>
#include <vector>

namespace busbench {

struct IdleCostOptions {
  int port = 0;
  int clients = 4;                    // per program
  double seconds = 10.0;              // measured span (after a warm-up)
  std::vector<double> ticks{4, 100};  // Hz, one run each
  std::vector<std::string> programs;  // each takes: NAME --moos_port=P --moos_app_tick=F ...
};

// Prints one line per program and tick; false when the clients could not be started or did not
// connect.
bool MeasureIdleCost(const IdleCostOptions& options);

}  // namespace busbench
