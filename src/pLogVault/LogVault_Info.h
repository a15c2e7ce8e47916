// The data logger's program name: launch shell A prints its help texts, example block and
// banner under this name.
#pragma once

namespace logvault {

inline const char* const kProgramName = "pLogVault";

}  // namespace logvault
