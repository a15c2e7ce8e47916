// The entry that a message on a listed variable adds to its log (without the line feed).
#pragma once

#include <string>

#include "LogTree.h"
#include "moos/MOOSMsg.h"

namespace logvault {

// The value text and one blank. A text goes in as received (a multi-line text keeps its line
// feeds), except in the client-command log, where CR and LF become blanks so that each command
// stays on one line; a number in fixed notation with `decimals` decimals, left-aligned in at
// least 12 characters; bytes give an empty entry (no blank).
std::string entryOf(const CMOOSMsg& msg, LogKind kind, int decimals);

}  // namespace logvault
