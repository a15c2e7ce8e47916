/*
 * Loads a mission file as a list of trimmed, non-empty lines with comments removed. SetFile reads
 * the bytes and hands them to SetText, which does the splitting. Each GetValue overload scans
 * every line, including lines inside blocks, and takes the first case-insensitive "key = value"
 * match. The numeric and bool overloads parse the string result. GetConfiguration extracts the
 * lines of one "ProcessConfig = NAME" block, and GetConfigurationParam searches only within that
 * block.
 */
#include "moos/ProcessConfigReader.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// A line of only blanks, tabs or line ends becomes "".
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast to unsigned char keeps tolower defined for bytes above 0x7F.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Removes a "//" comment that starts the line or follows a blank or tab.
std::string StripComment(const std::string& line) {
  size_t pos = line.find("//");
  while (pos != std::string::npos) {
    if (pos == 0 || line[pos - 1] == ' ' || line[pos - 1] == '\t') return line.substr(0, pos);
    pos = line.find("//", pos + 1);
  }
  return line;
}

// Splits "key = value" at the first "="; false when there is no "=".
bool SplitAssignment(const std::string& line, std::string& key, std::string& value) {
  // Only the first '=' splits, so "a = b=c" gives key "a" and value "b=c".
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

// The block name of a "ProcessConfig = NAME" line ("" when the line is not one).
std::string BlockName(const std::string& line) {
  std::string key, value;
  if (!SplitAssignment(line, key, value) || !EqualNoCase(key, "ProcessConfig")) return "";
  // "ProcessConfig = pNav {" yields "pNav".
  if (!value.empty() && value.back() == '{') value = Trim(value.substr(0, value.size() - 1));
  return value;
}

bool ParseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // errno is reset so that ERANGE comes from this call only. Text after the number is accepted
  // ("12abc" gives 12), but out-of-range values are refused.
  errno = 0;
  double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || errno == ERANGE) return false;
  out = value;
  return true;
}

}  // namespace

bool CProcessConfigReader::SetFile(const std::string& path) {
  m_Lines.clear();
  // An empty path leaves no lines and still succeeds.
  if (path.empty()) return true;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // bad() separates a read error from the normal end of file.
  if (file.bad()) return false;
  SetText(content);
  return true;
}

void CProcessConfigReader::SetText(const std::string& text) {
  m_Lines.clear();
  std::istringstream stream(text);
  std::string line;
  // Lines split on '\n'; a trailing '\r' is removed by Trim.
  while (std::getline(stream, line)) {
    std::string cleaned = Trim(StripComment(line));
    if (!cleaned.empty()) m_Lines.push_back(cleaned);
  }
}

std::string CProcessConfigReader::Unquote(const std::string& value) const {
  // Quotes are stripped only when both ends are '"': "\"a b\"" gives "a b". A lone '"' is kept.
  if (!m_bVerbatimQuoting && value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

bool CProcessConfigReader::GetValue(const std::string& key, std::string& out) const {
  for (const std::string& line : m_Lines) {
    std::string name, value;
    if (SplitAssignment(line, name, value) && EqualNoCase(name, key)) {
      out = Unquote(value);
      return true;
    }
  }
  return false;
}

bool CProcessConfigReader::GetValue(const std::string& key, double& out) const {
  std::string text;
  return GetValue(key, text) && ParseDouble(text, out);
}

bool CProcessConfigReader::GetValue(const std::string& key, float& out) const {
  double value = 0;
  if (!GetValue(key, value)) return false;
  out = static_cast<float>(value);
  return true;
}

bool CProcessConfigReader::GetValue(const std::string& key, int& out) const {
  double value = 0;
  // The range is checked before the cast because converting an out-of-range double to int is
  // undefined. Fractions truncate toward zero, so 2.9 gives 2 and -2.9 gives -2.
  if (!GetValue(key, value) || !std::isfinite(value) || value < -2147483648.0 ||
      value > 2147483647.0)
    return false;
  out = static_cast<int>(value);
  return true;
}

bool CProcessConfigReader::GetValue(const std::string& key, bool& out) const {
  std::string text;
  if (!GetValue(key, text)) return false;
  double number = 0;
  // "true" in any case, or any positive number, gives true; "0.5" is true. Anything else, such as
  // "yes", gives false but still returns true.
  out = EqualNoCase(text, "true") || (ParseDouble(text, number) && number > 0);
  return true;
}

bool CProcessConfigReader::GetConfiguration(const std::string& name, STRING_LIST& lines) const {
  lines.clear();
  for (size_t i = 0; i < m_Lines.size(); ++i) {
    // BlockName returns "" for every non-block line, so an empty name would otherwise match all of
    // them.
    if (!EqualNoCase(BlockName(m_Lines[i]), name) || name.empty()) continue;
    size_t j = i + 1;
    // The opening brace may sit on its own line or at the end of the ProcessConfig line, where
    // BlockName already removed it.
    if (j < m_Lines.size() && m_Lines[j] == "{") ++j;
    for (; j < m_Lines.size(); ++j) {
      const std::string& line = m_Lines[j];
      // The block ends at the first lone "}", with no nesting, and stray "{" lines are skipped. An
      // unclosed block runs to the end of the file. The first matching block wins even when it is
      // empty.
      if (line == "}") break;
      if (line == "{") continue;
      lines.push_back(line);
    }
    return true;
  }
  return false;
}

bool CProcessConfigReader::GetConfigurationParam(const std::string& block, const std::string& key,
                                                 std::string& out) const {
  STRING_LIST lines;
  if (!GetConfiguration(block, lines)) return false;
  for (const std::string& line : lines) {
    std::string name, value;
    if (SplitAssignment(line, name, value) && EqualNoCase(name, key)) {
      out = Unquote(value);
      return true;
    }
  }
  return false;
}
