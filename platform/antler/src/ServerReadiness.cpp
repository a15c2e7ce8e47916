/*
 * Each call to Observe is one look at the server child. When /proc answers, that answer and one
 * connection probe decide at once. When it cannot tell, probes are rate-limited, and the port must
 * accept without a break for kUnconfirmedSeconds.
 */
#include "ServerReadiness.h"

namespace antler {

ServerReadiness::Verdict ServerReadiness::Observe(double now, MOOS::Net::Listener listener,
                                                  const std::function<bool()>& accepts) {
  if (listener != MOOS::Net::Listener::kCannotTell) {
    // A /proc answer drops any unconfirmed run and makes the next unconfirmed probe due at once.
    m_accepting = false;
    m_next_probe = now;
    return listener == MOOS::Net::Listener::kHeld && accepts() ? Verdict::kServing
                                                               : Verdict::kNotYet;
  }
  if (now < m_next_probe) return Verdict::kNotYet;
  m_next_probe = now + kUnconfirmedProbeSeconds;
  // A single refused probe restarts the run.
  if (!accepts()) {
    m_accepting = false;
    return Verdict::kNotYet;
  }
  if (!m_accepting) {
    m_accepting = true;
    m_accepting_since = now;
  }
  // With probes accepted from t=1.0 every 0.5 s, this turns to kServingUnconfirmed at t=4.0.
  return now - m_accepting_since >= kUnconfirmedSeconds ? Verdict::kServingUnconfirmed
                                                        : Verdict::kNotYet;
}

}  // namespace antler
