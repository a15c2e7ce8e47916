// Reading of the launcher's ANTLER block: which programs to start, under which names.
//
//   Run = NAME @ NewConsole = false ~ ALIAS
//
// The name is the text before the first "@" (trimmed); in the text after the "@", whatever
// follows the first "~" (trimmed) is the alias, which replaces the name as process name when it
// is not empty. A value without "@" is taken whole as the name. Keys are compared without regard
// to case; NewConsole and any other launch option is ignored (outputs always go to files).
#pragma once

#include <string>
#include <vector>

#include "moos/MOOSMsg.h"

namespace antler {

struct LaunchEntry {
  std::string program;  // bare file name of the program
  std::string alias;    // process name: the alias, or the program name when there is none
  bool IsServer() const { return program == "MOOSDB"; }
};

struct LaunchPlan {
  std::vector<LaunchEntry> entries;  // in file order
  int ms_between_launches = 0;
  std::vector<std::string> problems;  // lines skipped or ignored, for the terminal
};

// At most this many programs are started from one block.
constexpr size_t kMaxPrograms = 64;
constexpr int kMaxMsBetweenLaunches = 10000;

// Reads the value of one Run line. False, with the reason in *why, when the program or process
// name is empty or cannot be a bare file name (a "/", a blank, a control character, "." or "..",
// or longer than 255 bytes).
bool ParseRunValue(const std::string& value, LaunchEntry& entry, std::string* why = nullptr);

// Reads the block's lines (as the mission reader returns them: trimmed, comments removed).
LaunchPlan ReadAntlerBlock(const STRING_LIST& lines);

// The entries in launch order: the server (MOOSDB) first, then the others in file order.
std::vector<LaunchEntry> LaunchOrder(const LaunchPlan& plan);

}  // namespace antler
