// The status record every bus client posts: "<NAME IN UPPER CASE>_STATUS", a text of
// key=value members separated by ",".
#pragma once

#include <cstdint>
#include <string>

namespace MOOS {

// toupper(name) + "_STATUS".
std::string StatusVariable(const std::string& app_name);

struct StatusFigures {
  std::string name;
  double cpuload = 0;  // percent of one core
  double uptime = 0;   // seconds since the client started
  uint64_t publishes = 0;
  size_t subscriptions = 0;
};

// "MOOSName=<name>,cpuload=<2 decimals>,uptime=<1 decimal>,publishes=<n>,subscriptions=<n>"
std::string StatusText(const StatusFigures& figures);

// CPU time used by this process so far (all threads), in seconds.
double ProcessCpuSeconds();

// One reading of the two clocks the load is measured with, in seconds.
struct CpuReading {
  double cpu = 0;   // ProcessCpuSeconds()
  double wall = 0;  // a steady clock
};

// The load of the status record: CPU time over wall time of a span at least `interval` long.
// The first reading starts the first span, and a span shorter than the interval gives no figure
// (0): work done in a short while, such as a program's start, never shows as a load.
class CpuMeter {
 public:
  explicit CpuMeter(double interval_seconds);
  // Percent of one core over the span that `now` ends, which then starts the next span; 0 (the
  // span going on) for the first reading and while the span is shorter than the interval.
  double Percent(const CpuReading& now);

 private:
  double m_Interval;
  bool m_Started = false;
  CpuReading m_SpanStart;
};

}  // namespace MOOS
