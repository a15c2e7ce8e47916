/*
 * Reads the temperature file the operating system provides, turns thousandths of a degree into
 * degrees, and formats the value for posting. readCpuTemperature passes only the file's first line
 * to the parser.
 */
#include "CpuTemperature.h"

#include <fstream>
#include <sstream>

namespace alarmwarden {

bool parseCpuTemperature(const std::string& text, double& celsius) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line)) return false;
  std::istringstream stream(line);
  double millidegrees = 0;
  if (!(stream >> millidegrees)) return false;
  // For example, 45678 becomes 45.678, and 45000 becomes 45.
  celsius = millidegrees / 1000;
  return true;
}

bool readCpuTemperature(const std::string& path, double& celsius) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return false;
  return parseCpuTemperature(line, celsius);
}

std::string temperatureText(double celsius) {
  std::ostringstream text;
  text << celsius;
  return text.str();
}

}  // namespace alarmwarden
