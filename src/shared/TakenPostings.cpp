/*
 * Sorts each bus posting into take or skip, remembering the last eight postings per variable so
 * that a repeated current value from the server is recognised.
 */
#include "TakenPostings.h"

#include <algorithm>
#include <functional>

namespace mailtable {

// Time and number compare exactly: a resent posting carries identical values.
bool TakenPostings::Posting::operator==(const Posting& other) const {
  return time == other.time && isNumber == other.isNumber && number == other.number &&
         textHash == other.textHash && source == other.source;
}

TakenPostings::Verdict TakenPostings::judge(const CMOOSMsg& msg, bus::Role role, double now) {
  const bool isNumber = msg.IsDouble();
  // Numbers get textHash 0; two texts with equal hashes would count as one posting.
  const Posting posting{msg.GetSource(), msg.GetTime(), isNumber, msg.GetDouble(),
                        isNumber ? 0 : std::hash<std::string>()(msg.GetString())};
  std::deque<Posting>& postings = recent[msg.GetKey()];
  // Repeats are caught before the role checks, so a repeated command is Again, never Ahead or
  // BeforeStart.
  if (std::find(postings.begin(), postings.end(), posting) != postings.end()) return Verdict::Again;
  postings.push_back(posting);
  if (postings.size() > kRememberedPerVariable) postings.pop_front();
  if (role != bus::Role::Command) return Verdict::New;
  // Example: now 1000.0, a command stamped 1001.5 is Ahead; one stamped 1000.9 is New.
  if (msg.GetTime() > now + kAheadToleranceSeconds) return Verdict::Ahead;
  // Example: start 500, clock set back to 400, a command stamped 450 is New, since now <
  // startTime.
  if (msg.GetTime() < startTime && now >= startTime) return Verdict::BeforeStart;
  return Verdict::New;
}

}  // namespace mailtable
