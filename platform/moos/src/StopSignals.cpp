#include "moos/StopSignals.h"

namespace MOOS {

// Collects the listed signals whose current handler is not SIG_IGN. A failed query counts as not
// ignored.
sigset_t SignalsNotIgnored(std::initializer_list<int> signals) {
  sigset_t taken;
  sigemptyset(&taken);
  for (int signal : signals) {
    struct sigaction action {};
    const bool ignored = sigaction(signal, nullptr, &action) == 0 &&
                         (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
    if (!ignored) sigaddset(&taken, signal);
  }
  return taken;
}

}  // namespace MOOS
