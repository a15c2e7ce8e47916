// What a program has taken of its bus inputs, so that each command or record posting is taken
// once. The bus server hands a subscriber the current value of each variable it subscribes to: a
// program that starts, restarts or reconnects receives postings that it has already taken, or
// that were posted before it started (or before the clock was set back), and a command of those
// was meant for whoever ran then.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>

#include "BusVariables.h"
#include "moos/MOOSMsg.h"
#include "moos/MOOSTime.h"

namespace mailtable {

class TakenPostings {
 public:
  enum class Verdict {
    New,          // to be taken
    Again,        // judged before: the same variable, source, time and value
    BeforeStart,  // a command posted before the program started
    Ahead,        // a command stamped ahead of the clock: posted before the clock was set back
  };

  // A command whose time lies more than this many seconds ahead of the clock when it arrives
  // was posted before the clock was set back. Every program reads the same clock, so a posting
  // made now is never ahead of it by more than the delivery's rounding.
  static constexpr double kAheadToleranceSeconds = 1.0;

  // The program starts at `start_time` (the platform's clock; now by default). An application
  // holds one as a member, so that it starts with the application object.
  explicit TakenPostings(double start_time = MOOSTime()) : startTime(start_time) {}

  // Judges a posting of a variable of `role` at the time `now`, and remembers it, so that each
  // posting is judged New once; a record is New whenever it was posted. A command stamped more
  // than kAheadToleranceSeconds after `now` is Ahead; one posted before the start is
  // BeforeStart, except while the clock stands before the start (it was set back after the
  // start, and a posting made since then is as new as the clock). Remembers the last few
  // postings of each variable judged: call it for a bounded set of variables (a mail table's
  // rows).
  Verdict judge(const CMOOSMsg& msg, bus::Role role, double now);

  double started() const { return startTime; }

 private:
  // A posting's identity. The value counts too: two postings of one source may carry the same
  // time (the clock's resolution), and a text value is kept only as its hash.
  struct Posting {
    std::string source;
    double time;
    bool isNumber;
    double number;
    size_t textHash;
    bool operator==(const Posting& other) const;
  };
  // Postings of one variable remembered: the server's current value is its latest posting, so a
  // few cover postings of several sources that arrived out of time order.
  static constexpr size_t kRememberedPerVariable = 8;

  double startTime;
  std::map<std::string, std::deque<Posting>> recent;
};

}  // namespace mailtable
