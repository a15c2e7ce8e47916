// The line printed for one entity-parameter setting. The value text is read by its type:
// "float" takes the leading number of the text and "int" its leading integer (0 when there is
// none, or when the type cannot hold it), "bool" gives 0 for a leading zero or no number and 1 for
// any other number, and any other type takes the first blank-separated word.
#pragma once

#include <string>

namespace topsidelink {

std::string entityParameterLine(const std::string& entity, const std::string& parameter,
                                const std::string& type, const std::string& value);

// The leading decimal number of a text (blanks first allowed, then a sign, digits, a fraction
// and an exponent); false when the text does not start with one.
bool leadingNumber(const std::string& text, double& number);
// The leading integer of a text (blanks, a sign, digits); false when there is none or it does
// not fit 64 bits.
bool leadingInteger(const std::string& text, long long& integer);

}  // namespace topsidelink
