/*
 * Supplies the process clock with a test override. One mutex guards g_fake_active and g_fake_time.
 * While a FakeClock is active, Time returns the fake time and Pause advances it instead of
 * sleeping. MOOSTime, MOOSTrace and MOOSFail are thin free-function wrappers.
 */
#include "moos/MOOSTime.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// The one process-wide clock override used by tests (MOOS::FakeClock).
std::mutex g_fake_lock;
bool g_fake_active = false;
double g_fake_time = 0.0;

double RealTime() {
  using namespace std::chrono;
  // Wall-clock seconds since the epoch, with a fractional part.
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

double MOOSTime() {
  return MOOS::Time();
}

void MOOSTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

bool MOOSFail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  // Always false, so a failing caller can return this call directly.
  return false;
}

namespace MOOS {

double Time() {
  {
    std::lock_guard<std::mutex> guard(g_fake_lock);
    // The lock covers only the flag check, and the real clock is read after it is released.
    if (g_fake_active) return g_fake_time;
  }
  return RealTime();
}

void Pause(int milliseconds) {
  // Zero or negative waits return at once, without touching the fake time.
  if (milliseconds <= 0) return;
  {
    std::lock_guard<std::mutex> guard(g_fake_lock);
    if (g_fake_active) {
      // Pause(250) advances the fake time by 0.25 s and returns without sleeping.
      g_fake_time += milliseconds / 1000.0;
      return;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

FakeClock::FakeClock(double start_time) {
  std::lock_guard<std::mutex> guard(g_fake_lock);
  g_fake_active = true;
  g_fake_time = start_time;
}

// All FakeClocks share one state, so destroying any of them turns the override off for every one.
// The fake time value itself is left as it was.
FakeClock::~FakeClock() {
  std::lock_guard<std::mutex> guard(g_fake_lock);
  g_fake_active = false;
}

void FakeClock::Set(double time) {
  std::lock_guard<std::mutex> guard(g_fake_lock);
  g_fake_time = time;
}

void FakeClock::Advance(double seconds) {
  std::lock_guard<std::mutex> guard(g_fake_lock);
  g_fake_time += seconds;
}

double FakeClock::Now() const {
  std::lock_guard<std::mutex> guard(g_fake_lock);
  return g_fake_time;
}

}  // namespace MOOS
