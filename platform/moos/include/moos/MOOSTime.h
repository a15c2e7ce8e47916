// The platform clock (seconds since the epoch), pauses and trace output.
#pragma once

double MOOSTime();
void MOOSTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints the text as a line on standard error and returns false.
bool MOOSFail(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace MOOS {

double Time();
void Pause(int milliseconds);

// Test seam: while a FakeClock exists, MOOSTime/MOOS::Time return its time and MOOS::Pause
// advances it instead of sleeping. One at a time; the real clock returns when it is destroyed.
class FakeClock {
 public:
  explicit FakeClock(double start_time = 1000.0);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void Set(double time);
  void Advance(double seconds);
  double Now() const;
};

}  // namespace MOOS
