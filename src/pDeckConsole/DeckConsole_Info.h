// The shore test console's program name: launch shell A prints its help texts, example block
// and banner under this name.
#pragma once

namespace deckconsole {

inline const char* const kProgramName = "pDeckConsole";

}  // namespace deckconsole
