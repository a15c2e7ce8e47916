// The stop signals a program waits for. A signal whose action is "ignore" when the program
// starts was ignored on purpose by whoever started it (a script's background job has SIGINT
// ignored, so that a Ctrl-C meant for the foreground does not reach it; nohup ignores SIGHUP):
// it must stay ignored. Blocking it to wait for it would undo that, because the kernel keeps a
// blocked signal pending whatever its action, and the wait would take it.
#pragma once

#include <signal.h>

#include <initializer_list>

namespace MOOS {

// The signals of `signals` whose action is not "ignore" now.
sigset_t SignalsNotIgnored(std::initializer_list<int> signals);

}  // namespace MOOS
