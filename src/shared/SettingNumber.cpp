#include "SettingNumber.h"

#include <cmath>
#include <cstdlib>

#include "mbutil/MBUtils.h"

namespace settingnumber {
namespace {

// The number `text` names, blanks around it allowed, into `value`; false (value untouched) when
// the text is not a number or names one that is not finite.
bool readFiniteNumber(const std::string& text, double& value) {
  if (!isNumber(text)) return false;
  const double number = std::atof(stripBlankEnds(text).c_str());
  if (!std::isfinite(number)) return false;
  value = number;
  return true;
}

bool withinBound(const NumberKey& key, double value) {
  return key.lowestTaken ? value >= key.lowest : value > key.lowest;
}

}  // namespace

double readNumberKey(const CProcessConfigReader& mission, const std::string& block,
                     const NumberKey& key, double fallback, std::ostream& errors) {
  std::string text;
  if (!mission.GetConfigurationParam(block, key.name, text)) return fallback;
  double value = 0;
  if (readFiniteNumber(text, value) && withinBound(key, value)) return value;
  errors << "Ignored " << key.name << " = " << text << ": not " << key.meaning << " ("
         << (key.lowestTaken ? "" : "above ") << key.lowest << (key.lowestTaken ? " or more" : "")
         << "); keeping " << fallback << "." << std::endl;
  return fallback;
}

}  // namespace settingnumber
