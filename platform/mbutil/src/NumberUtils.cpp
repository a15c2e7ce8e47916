/*
 * Number helpers: a hand-written test of decimal number syntax, and fixed-notation formatting with
 * and without trailing zeros.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "mbutil/MBUtils.h"

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Advances pos over digits; returns how many there were.
size_t skipDigits(const std::string& text, size_t& pos) {
  const size_t start = pos;
  while (pos < text.size() && isDigit(text[pos])) ++pos;
  return pos - start;
}

}  // namespace

bool isNumber(const std::string& text, bool blanks_allowed) {
  const std::string body = blanks_allowed ? stripBlankEnds(text) : text;
  size_t pos = 0;
  if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) ++pos;
  // Digits before and after the point are counted together, so "5." and ".5" pass while "." alone
  // fails.
  size_t digits = skipDigits(body, pos);
  if (pos < body.size() && body[pos] == '.') {
    ++pos;
    digits += skipDigits(body, pos);
  }
  if (digits == 0) return false;
  if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
    ++pos;
    if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) ++pos;
    // An exponent marker needs digits after it, so "1e" and "1e+" fail.
    if (skipDigits(body, pos) == 0) return false;
  }
  // Anything left over fails, such as "1x" or a blank inside the number.
  return pos == body.size();
}

std::string doubleToString(double value, int digits) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (digits < 0) digits = 0;
  if (digits > 15) digits = 15;
  // The largest double has 309 integer digits; sign, point and 15 decimals fit with room.
  char buffer[400];
  std::snprintf(buffer, sizeof(buffer), "%.*f", digits, value);
  return buffer;
}

std::string doubleToStringX(double value, int digits) {
  std::string text = doubleToString(value, digits);
  if (text.find('.') != std::string::npos) {
    // Done only when a point is present, so "100" keeps its zeros; "2.500" becomes "2.5" and
    // "3.000" becomes "3".
    const size_t last = text.find_last_not_of('0');
    text.erase(last + 1);
    if (text.back() == '.') text.pop_back();
  }
  // A small negative such as -0.0001 with 2 digits prints as "-0.00" and would otherwise end as
  // "-0".
  if (text == "-0") text = "0";
  return text;
}
