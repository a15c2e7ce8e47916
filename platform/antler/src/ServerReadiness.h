// When the launcher takes its server child as serving, so the other programs may start.
//
// Normally once the child, or a process it started (a wrapper's server), holds the listener on
// the server port and the port accepts a connection: a listener of another process (another
// bench's server) never counts. Where /proc gives no answer at all (the socket tables or the
// child's open files cannot be read), once the port has accepted every probe for
// kUnconfirmedSeconds on end, probed every kUnconfirmedProbeSeconds, while the child runs.
#pragma once

#include <functional>

#include "moos/ListeningSockets.h"

namespace antler {

class ServerReadiness {
 public:
  static constexpr double kUnconfirmedSeconds = 3.0;
  static constexpr double kUnconfirmedProbeSeconds = 0.5;

  enum class Verdict {
    kNotYet,
    kServing,             // the child's family holds the listener and the port accepts
    kServingUnconfirmed,  // /proc cannot tell; the port has accepted long enough
  };

  // One look at the running child at `now` (seconds, any steady origin): `listener` is what
  // /proc tells, `accepts` probes the port with a connection (called only when a probe is due).
  Verdict Observe(double now, MOOS::Net::Listener listener, const std::function<bool()>& accepts);

 private:
  bool m_accepting = false;  // every probe since m_accepting_since was accepted
  double m_accepting_since = 0;
  double m_next_probe = 0;  // of the unconfirmed probes
};

}  // namespace antler
