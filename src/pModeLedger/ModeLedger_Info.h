// The mode ledger's program name: launch shell A prints its help texts, example block and
// banner under this name.
#pragma once

namespace modeledger {

inline const char* const kProgramName = "pModeLedger";

}  // namespace modeledger
