// A number given as a mission-file setting ("CommandTimeout = 2", "DownloadFloorRate = 32768"),
// and a number key of a program's own block read with its lower bound and its default.
#pragma once

#include <iostream>
#include <ostream>
#include <string>

#include "moos/ProcessConfigReader.h"

namespace settingnumber {

// The number `text` names, blanks around it allowed, into `value`; false (value untouched) when
// the text is not a number or names one that is not finite (beyond double).
bool readFiniteNumber(const std::string& text, double& value);

// A number key of a program's block: its name, the smallest value it takes, and what its value
// is, for the line on a value it does not take.
struct NumberKey {
  const char* name;     // "CommandTimeout"
  double lowest;        // the bound
  bool lowestTaken;     // true: `lowest` or more; false: above `lowest`
  const char* meaning;  // "a number of seconds"
};

// Whether `value` is within the key's bound.
bool withinBound(const NumberKey& key, double value);

// The value of `key` in the block `block` of the mission: `fallback` when the block has no such
// line, and also when its value is not a finite number within the bound, with one line on
// `errors`: "Ignored <name> = <text>: not <meaning> (<bound>); keeping <fallback>."
double readNumberKey(const CProcessConfigReader& mission, const std::string& block,
                     const NumberKey& key, double fallback, std::ostream& errors = std::cerr);

}  // namespace settingnumber
