// The suite's release banner, printed by the programs' version switches.
#pragma once

#include <string>

// The banner lines for a program and its licence word (e.g. "gpl"), each ending in a line break.
std::string releaseInfoText(const std::string& app, const std::string& licence);
// Prints releaseInfoText on standard output.
void showReleaseInfo(const std::string& app, const std::string& licence);
