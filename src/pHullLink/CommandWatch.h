// Age limit of the actuator command: motion control posts one on every step while it holds
// control, so a command that has not been renewed within the limit means motion control is gone
// and the board must not go on driving with it.
#pragma once

#include <string>

namespace hulllink {

// Block key of the limit, its default, and the value that turns the check off.
inline const char* const kCommandTimeoutKey = "CommandTimeout";
constexpr double kDefaultCommandTimeout = 2.0;

// The seconds a CommandTimeout value names; false (seconds untouched) when it is not a finite
// number of 0 or more.
bool readCommandTimeout(const std::string& text, double& seconds);

// Watches the age of the last actuator command taken, on the application's clock.
class CommandWatch {
 public:
  // 0 turns the check off.
  void setLimit(double seconds) { limitSeconds = seconds; }
  double limit() const { return limitSeconds; }

  // An actuator command was taken at `now`.
  void taken(double now) {
    watching = true;
    takenAt = now;
  }
  // No command is held any more (the actuators were put at rest).
  void forget() { watching = false; }

  // True once the command watched is older than the limit at `now`; it is then forgotten, so
  // each stale command is reported once.
  bool expired(double now);

 private:
  double limitSeconds = kDefaultCommandTimeout;
  bool watching = false;
  double takenAt = 0;
};

}  // namespace hulllink
