/*
 * Range and finiteness are checked before narrowing, because converting a double beyond float's
 * range is undefined; on false, out keeps its old value.
 */
#include "JsonValues.h"

#include <cmath>
#include <limits>

namespace topside {

bool floatOf(const Json::Value& value, float& out) {
  if (value.isNull()) {
    out = 0;
    return true;
  }
  if (!value.isNumeric()) return false;
  const double number = value.asDouble();
  if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(number);
  return true;
}

}  // namespace topside
