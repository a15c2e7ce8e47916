// Age limit of the actuator command: motion control posts one on every step while it holds
// control, so a command that has not been renewed within the limit means motion control is gone
// and the board must not go on driving with it. A command's age is taken from its posting time,
// not from its arrival: the bus server hands a subscriber that starts or reconnects the last
// posting, and mail held up in a stalled server arrives late in one burst.
#pragma once

#include "SettingNumber.h"

namespace hulllink {

// Block key of the limit (0 turns the check off) and its default.
inline constexpr settingnumber::NumberKey kCommandTimeoutKey{"CommandTimeout", 0, true,
                                                             "a number of seconds"};
constexpr double kDefaultCommandTimeout = 2.0;

// Watches the age of the last actuator command taken, by its posting time on the application's
// clock.
class CommandWatch {
 public:
  // 0 turns the check off.
  void setLimit(double seconds) { limitSeconds = seconds; }
  double limit() const { return limitSeconds; }

  // Whether a command posted at `postedAt` may drive the board at `now`: posted no more than the
  // limit ago, and not ahead of the clock by more than the limit either, so that a clock step
  // either way counts as stale. Always true with the check off.
  bool fresh(double postedAt, double now) const;

  // An actuator command posted at `postedAt` was taken.
  void taken(double postedAt) {
    watching = true;
    takenPostedAt = postedAt;
    staleReported = false;
  }
  // No command is held any more (the actuators were put at rest).
  void forget() { watching = false; }

  // True once the command watched is no longer fresh at `now`; it is then forgotten, so each
  // stale command is reported once.
  bool expired(double now);
  // Seconds from the posting of the command watched (or last watched) to `now`; negative when
  // its time lies ahead of the clock.
  double age(double now) const { return now - takenPostedAt; }

  // A stale command was refused: true for the first one since a command was last taken, so
  // that a run of them is reported once.
  bool firstRefusal();

 private:
  double limitSeconds = kDefaultCommandTimeout;
  bool watching = false;
  double takenPostedAt = 0;
  bool staleReported = false;
};

}  // namespace hulllink
