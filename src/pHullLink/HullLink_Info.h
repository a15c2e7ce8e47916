// The board link's program name: launch shell A prints its help texts, example block and
// banner under this name.
#pragma once

namespace hulllink {

inline const char* const kProgramName = "pHullLink";

}  // namespace hulllink
