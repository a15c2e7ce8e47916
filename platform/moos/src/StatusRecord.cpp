#include "moos/StatusRecord.h"

#include <time.h>

#include <cctype>
#include <cstdio>

namespace MOOS {
namespace {

double ClockSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

}  // namespace

std::string StatusVariable(const std::string& app_name) {
  std::string variable = app_name;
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

CpuMeter::CpuMeter()
    : m_LastCpu(ClockSeconds(CLOCK_PROCESS_CPUTIME_ID)),
      m_LastWall(ClockSeconds(CLOCK_MONOTONIC)) {}

double CpuMeter::Percent() {
  double cpu = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
  double wall = ClockSeconds(CLOCK_MONOTONIC);
  double used = cpu - m_LastCpu;
  double elapsed = wall - m_LastWall;
  m_LastCpu = cpu;
  m_LastWall = wall;
  if (elapsed <= 0 || used < 0) return 0.0;
  return 100.0 * used / elapsed;
}

}  // namespace MOOS
