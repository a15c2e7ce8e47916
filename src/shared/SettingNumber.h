// A number key of a program's own block ("CommandTimeout = 2", "DownloadFloorRate = 32768"), read
// with its lower bound and its default.
#pragma once

#include <iostream>
#include <ostream>
#include <string>

#include "moos/ProcessConfigReader.h"

namespace settingnumber {

// A number key of a program's block: its name, the smallest value it takes, and what its value
// is, for the line on a value it does not take.
struct NumberKey {
  const char* name;     // "CommandTimeout"
  double lowest;        // the bound
  bool lowestTaken;     // true: `lowest` or more; false: above `lowest`
  const char* meaning;  // "a number of seconds"
};

// The value of `key` in the block `block` of the mission: `fallback` when the block has no such
// line, and also when its value is not a finite number within the bound, with one line on
// `errors`: "Ignored <name> = <text>: not <meaning> (<bound>); keeping <fallback>." A number is
// taken with blanks around it, never one beyond double.
double readNumberKey(const CProcessConfigReader& mission, const std::string& block,
                     const NumberKey& key, double fallback, std::ostream& errors = std::cerr);

}  // namespace settingnumber
