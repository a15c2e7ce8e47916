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

// CPU time of this process (all threads) against wall time, between successive readings.
class CpuMeter {
 public:
  CpuMeter();
  // Percent of one core used since the previous call (or since construction).
  double Percent();

 private:
  double m_LastCpu;
  double m_LastWall;
};

}  // namespace MOOS
