/*
 * Builds the status variable name and text, and measures CPU load. CpuMeter turns successive
 * wall/CPU readings into a percentage over each elapsed interval.
 */
#include "moos/StatusRecord.h"

#include <time.h>

#include <cctype>
#include <cstdio>

namespace MOOS {

std::string StatusVariable(const std::string& app_name) {
  std::string variable = app_name;
  // "pNav" becomes "PNAV_STATUS".
  for (char& c : variable) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return variable + "_STATUS";
}

std::string StatusText(const StatusFigures& figures) {
  char numbers[160];
  std::snprintf(numbers, sizeof(numbers),
                ",cpuload=%.2f,uptime=%.1f,publishes=%llu,subscriptions=%zu", figures.cpuload,
                figures.uptime, static_cast<unsigned long long>(figures.publishes),
                figures.subscriptions);
  return "MOOSName=" + figures.name + numbers;
}

double ProcessCpuSeconds() {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + used.tv_nsec * 1e-9;
}

CpuMeter::CpuMeter(double interval_seconds) : m_Interval(interval_seconds) {}

// The first call only records the start of a span. Later calls return 0 until one interval has
// passed, then report the load over that span and start a new one. With interval 1, a start of
// wall 10 and cpu 2, and a reading of wall 11 and cpu 2.25: 100 × 0.25 / 1 = 25.
double CpuMeter::Percent(const CpuReading& now) {
  // A span counts as whole within a microsecond, so that rounding of the readings never drops
  // the figure of a span exactly one interval long.
  constexpr double kRounding = 1e-6;
  if (!m_Started) {
    m_Started = true;
    m_SpanStart = now;
    return 0.0;
  }
  const double elapsed = now.wall - m_SpanStart.wall;
  if (elapsed < m_Interval - kRounding) return 0.0;
  const double used = now.cpu - m_SpanStart.cpu;
  m_SpanStart = now;
  // The span restarts even here, so a backward clock costs one figure of 0.
  if (elapsed <= 0 || used < 0) return 0.0;
  return 100.0 * used / elapsed;
}

}  // namespace MOOS
