// The surface link's program name: launch shell A prints its help texts, example block and
// banner under this name.
#pragma once

namespace topsidelink {

inline const char* const kProgramName = "pTopsideLink";

}  // namespace topsidelink
