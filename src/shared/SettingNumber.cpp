#include "SettingNumber.h"

#include <cmath>
#include <cstdlib>

#include "mbutil/MBUtils.h"

namespace settingnumber {

bool readFiniteNumber(const std::string& text, double& value) {
  if (!isNumber(text)) return false;
  const double number = std::atof(stripBlankEnds(text).c_str());
  if (!std::isfinite(number)) return false;
  value = number;
  return true;
}

}  // namespace settingnumber
