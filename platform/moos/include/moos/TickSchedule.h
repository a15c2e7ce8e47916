// Deadlines of a fixed-rate step. They are absolute (no drift from the time a step takes), and
// after an overrun the missed ticks are skipped, keeping the phase, instead of being run in a
// burst.
#pragma once

#include <cmath>

namespace MOOS {

// The first deadline after `previous_deadline` that lies after `now` (same clock, seconds).
inline double NextTickDeadline(double previous_deadline, double now, double period) {
  double next = previous_deadline + period;
  if (next > now) return next;
  next += std::floor((now - next) / period) * period;
  while (next <= now) next += period;
  return next;
}

}  // namespace MOOS
