/*
 * Scans the value text with its own small scanner to find where a leading number ends, hands only
 * that span to strtod or strtoll, and prints one "entity, parameter: type, value" line with
 * snprintf formatting picked by the type. skipBlanksAndSign marks where the number's text starts,
 * and skipDigits walks each run of digits. Because only the scanned span is converted, whatever
 * follows the number is ignored.
 */
#include "EntityParameterText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace topsidelink {

namespace {

bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

size_t skipDigits(const std::string& text, size_t at) {
  while (at < text.size() && isDigit(text[at])) ++at;
  return at;
}

// Position after leading blanks and an optional sign.
size_t skipBlanksAndSign(const std::string& text, size_t& start) {
  // The sign stays inside the span handed to the converter: start is set before it, and only the
  // returned position moves past it.
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  start = at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  return at;
}

template <typename... Values>
std::string formatted(const char* format, Values... values) {
  // A first snprintf call with no buffer only measures the text; the string is then sized one
  // larger for the terminating NUL, and that NUL is trimmed off.
  const int length = std::snprintf(nullptr, 0, format, values...);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(&text[0], text.size(), format, values...);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

bool leadingNumber(const std::string& text, double& number) {
  size_t start = 0;
  const size_t at = skipBlanksAndSign(text, start);
  const size_t integerEnd = skipDigits(text, at);
  size_t end = integerEnd;
  // A number needs a digit on either side of the point: "-.5" reads as -0.5 and "5." as 5, but "."
  // or "-" alone gives false.
  bool digits = integerEnd > at;
  if (end < text.size() && text[end] == '.') {
    const size_t fractionEnd = skipDigits(text, end + 1);
    digits = digits || fractionEnd > end + 1;
    end = fractionEnd;
  }
  if (!digits) return false;
  // An exponent counts only when digits follow it. For "  -3.5e2x" the span is "-3.5e2" and gives
  // -350; for "1e" or "1e+" the span stays "1" and gives 1.
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const size_t exponentEnd = skipDigits(text, exponent);
    if (exponentEnd > exponent) end = exponentEnd;
  }
  number = std::strtod(text.substr(start, end - start).c_str(), nullptr);
  return true;
}

bool leadingInteger(const std::string& text, long long& integer) {
  size_t start = 0;
  const size_t at = skipBlanksAndSign(text, start);
  const size_t end = skipDigits(text, at);
  if (end == at) return false;
  // strtoll sets errno only on failure, so errno is cleared first. "12abc" gives 12, and a value
  // past 64 bits gives false.
  errno = 0;
  integer = std::strtoll(text.substr(start, end - start).c_str(), nullptr, 10);
  return errno != ERANGE;
}

std::string entityParameterLine(const std::string& entity, const std::string& parameter,
                                const std::string& type, const std::string& value) {
  double number = 0;
  const bool hasNumber = leadingNumber(value, number);
  const char* e = entity.c_str();
  const char* p = parameter.c_str();
  const char* t = type.c_str();
  if (type == "float") {
    const bool fits = hasNumber && std::isfinite(number) &&
                      std::fabs(number) <= std::numeric_limits<float>::max();
    return formatted("%s, %s: %s, %f\n", e, p, t, fits ? static_cast<float>(number) : 0.0f);
  }
  // The bool is promoted to int for %d: "0.0" and "abc" give 0, "-2" gives 1.
  if (type == "bool") return formatted("%s, %s: %s, %d\n", e, p, t, hasNumber && number != 0);
  if (type == "int") {
    long long integer = 0;
    // Digits stop at a point, so "2.9" gives 2, and "3000000000" is out of int range and gives 0.
    const bool fits = leadingInteger(value, integer) &&
                      integer >= std::numeric_limits<int>::min() &&
                      integer <= std::numeric_limits<int>::max();
    return formatted("%s, %s: %s, %d\n", e, p, t, fits ? static_cast<int>(integer) : 0);
  }
  std::istringstream words(value);
  std::string word;
  // The first word is read with blanks skipped. An empty or all-blank value leaves the word empty,
  // so the line ends in ", ".
  words >> word;
  return formatted("%s, %s: %s, %s\n", e, p, t, word.c_str());
}

}  // namespace topsidelink
