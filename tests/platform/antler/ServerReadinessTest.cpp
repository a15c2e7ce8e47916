// When the launcher takes its server as serving: its own listener at once, another process's
// never, and where /proc cannot tell, only after the port has accepted for a while.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerReadiness.h"

namespace {

using antler::ServerReadiness;
using MOOS::Net::Listener;
using Verdict = ServerReadiness::Verdict;

constexpr double kPoll = 0.05;  // the launcher looks every 50 ms

// From `from` seconds on (until the next phase), what /proc tells and whether the port accepts.
struct Phase {
  double from;
  Listener listener;
  bool accepts;
};

struct Outcome {
  Verdict verdict = Verdict::kNotYet;
  double at = -1;  // when the verdict came; -1: not within the time looked at
  int probes = 0;
};

// Looks every kPoll seconds for `seconds` or until the verdict is not kNotYet.
Outcome Watch(const std::vector<Phase>& phases, double seconds = 60.0) {
  ServerReadiness readiness;
  Outcome outcome;
  for (int step = 0; step * kPoll <= seconds; ++step) {
    const double now = step * kPoll;
    const Phase* phase = &phases.front();
    for (const Phase& p : phases)
      if (p.from <= now + 1e-9) phase = &p;
    const Verdict verdict = readiness.Observe(now, phase->listener, [&] {
      ++outcome.probes;
      return phase->accepts;
    });
    if (verdict != Verdict::kNotYet) {
      outcome.verdict = verdict;
      outcome.at = now;
      return outcome;
    }
  }
  return outcome;
}

TEST(ServerReadiness, Table) {
  const double kWait = ServerReadiness::kUnconfirmedSeconds;
  struct Case {
    std::string what;
    std::vector<Phase> phases;
    Verdict verdict;
    double at;  // -1: never within the minute looked at
  };
  const std::vector<Case> cases{
      {"its own listener, accepting", {{0, Listener::kHeld, true}}, Verdict::kServing, 0},
      {"its own listener, not yet accepting",
       {{0, Listener::kHeld, false}, {2, Listener::kHeld, true}},
       Verdict::kServing,
       2},
      {"listening only later",
       {{0, Listener::kNotHeld, false}, {1, Listener::kHeld, true}},
       Verdict::kServing,
       1},
      // Another bench's server answers on the port: never taken for ours.
      {"another process's listener", {{0, Listener::kNotHeld, true}}, Verdict::kNotYet, -1},
      {"/proc cannot tell, the port accepts",
       {{0, Listener::kCannotTell, true}},
       Verdict::kServingUnconfirmed,
       kWait},
      {"/proc cannot tell, the port refuses",
       {{0, Listener::kCannotTell, false}},
       Verdict::kNotYet,
       -1},
      {"/proc cannot tell, a refusal starts the wait again",
       {{0, Listener::kCannotTell, true},
        {2, Listener::kCannotTell, false},
        {2.5, Listener::kCannotTell, true}},
       Verdict::kServingUnconfirmed,
       2.5 + kWait},
      {"/proc tells for a moment that another process holds it",
       {{0, Listener::kCannotTell, true},
        {2, Listener::kNotHeld, true},
        {2.2, Listener::kCannotTell, true}},
       Verdict::kServingUnconfirmed,
       2.2 + kWait},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Watch(c.phases);
    EXPECT_EQ(outcome.verdict, c.verdict) << c.what;
    if (c.at < 0) {
      EXPECT_LT(outcome.at, 0) << c.what;
    } else {
      EXPECT_NEAR(outcome.at, c.at, ServerReadiness::kUnconfirmedProbeSeconds) << c.what;
    }
  }
}

TEST(ServerReadiness, WithoutAnAnswerFromProcTheServerIsProbedOnlyNowAndThen) {
  // Each probe is a stray client of the server: one per probe interval, not one per look.
  const Outcome outcome = Watch({{0, Listener::kCannotTell, false}}, 3.0);
  EXPECT_LE(outcome.probes, 1 + static_cast<int>(3.0 / ServerReadiness::kUnconfirmedProbeSeconds));
}

}  // namespace
