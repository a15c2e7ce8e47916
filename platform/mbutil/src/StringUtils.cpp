/*
 * String helpers: prefix and suffix tests, ASCII case conversion, trimming of blanks and tabs, and
 * splitting. tokStringParse builds on parseString for its items and on stripBlankEnds for keys and
 * values, and biteStringX builds on biteString.
 */
#include <string>
#include <vector>

#include "mbutil/MBUtils.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

bool strBegins(const std::string& text, const std::string& part, bool case_sensitive) {
  if (part.size() > text.size()) return false;
  // The case-insensitive form lowercases both sides with the ASCII-only tolower, so other bytes
  // must match exactly.
  const std::string head = text.substr(0, part.size());
  return case_sensitive ? head == part : tolower(head) == tolower(part);
}

bool strEnds(const std::string& text, const std::string& part, bool case_sensitive) {
  if (part.size() > text.size()) return false;
  const std::string tail = text.substr(text.size() - part.size());
  return case_sensitive ? tail == part : tolower(tail) == tolower(part);
}

std::string tolower(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string toupper(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string stripBlankEnds(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool strContainsWhite(const std::string& text) {
  return text.find_first_of(" \t") != std::string::npos;
}

std::string biteString(std::string& text, char separator) {
  const size_t at = text.find(separator);
  if (at == std::string::npos) {
    std::string whole;
    // swap hands back the contents and leaves text empty in one step.
    whole.swap(text);
    return whole;
  }
  std::string front = text.substr(0, at);
  // The separator itself is dropped: "a=b=c" with '=' returns "a" and leaves "b=c".
  text.erase(0, at + 1);
  return front;
}

std::string biteStringX(std::string& text, char separator) {
  std::string front = stripBlankEnds(biteString(text, separator));
  text = stripBlankEnds(text);
  return front;
}

std::vector<std::string> parseString(const std::string& text, char separator) {
  std::vector<std::string> items;
  if (text.empty()) return items;
  size_t begin = 0;
  while (true) {
    const size_t at = text.find(separator, begin);
    if (at == std::string::npos) {
      // A trailing separator leaves begin at text.size(), so no empty last item is added; ","
      // alone gives one empty item.
      if (begin < text.size()) items.push_back(text.substr(begin));
      break;
    }
    items.push_back(text.substr(begin, at - begin));
    begin = at + 1;
  }
  return items;
}

std::string tokStringParse(const std::string& text, const std::string& key, char item_separator,
                           char pair_separator) {
  const std::string wanted = stripBlankEnds(key);
  for (std::string item : parseString(text, item_separator)) {
    const size_t at = item.find(pair_separator);
    // Items without the pair separator are skipped. The value is everything after the first
    // separator, so "k=a=b" gives "a=b".
    if (at == std::string::npos) continue;
    if (stripBlankEnds(item.substr(0, at)) == wanted) return stripBlankEnds(item.substr(at + 1));
  }
  return "";
}
