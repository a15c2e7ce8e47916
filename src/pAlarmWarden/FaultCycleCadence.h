// When the fault cycle is due: at the first step, then every `interval` seconds of step time,
// at the step nearest to that time (steps come a little early or late, and waiting for the next
// one would stretch 0.4 s at 5 Hz to 0.6 s). A clock set back makes it due at once.
#pragma once

#include <algorithm>

namespace alarmwarden {

class FaultCycleCadence {
 public:
  explicit FaultCycleCadence(double interval) : m_interval(interval) {}

  bool due(double now, double steps_per_second) const {
    if (!m_ran || now < m_last_run) return true;
    const double slack =
        steps_per_second > 0 ? std::max(kMinSlack, 0.5 / steps_per_second) : kMinSlack;
    return now - m_last_run + slack >= m_interval;
  }
  void ran(double now) {
    m_ran = true;
    m_last_run = now;
  }

 private:
  static constexpr double kMinSlack = 1e-6;  // rounding of clock sums: 0.2 + 0.2 vs 0.4

  double m_interval;
  bool m_ran = false;
  double m_last_run = 0;
};

}  // namespace alarmwarden
