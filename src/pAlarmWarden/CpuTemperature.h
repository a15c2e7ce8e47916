// The CPU temperature as the operating system shows it: a file whose first line starts with
// the temperature in thousandths of a degree Celsius.
#pragma once

#include <string>

namespace alarmwarden {

// The number at the start of the text's first line (leading blanks skipped, anything after the
// number ignored), in degrees Celsius; false when the line does not begin with a number.
bool parseCpuTemperature(const std::string& text, double& celsius);
// Opens the file afresh and reads it; false when it cannot be opened or read, or holds no
// number.
bool readCpuTemperature(const std::string& path, double& celsius);
// Degrees in the default stream format: six significant digits, no trailing zeros (45.678, 45).
std::string temperatureText(double celsius);

}  // namespace alarmwarden
