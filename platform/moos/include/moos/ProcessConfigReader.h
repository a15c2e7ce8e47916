// Reader of mission files: global "Key = Value" lines and "ProcessConfig = NAME { ... }" blocks.
//
// - "//" starts a comment at the start of a line or after a blank or tab, so paths such as
//   "http://x" or "a//b" survive.
// - Names (keys and block names) are compared without regard to case; the first match wins.
// - A value is the trimmed text after the first "="; with verbatim quoting off, one pair of
//   surrounding double quotes is removed.
#pragma once

#include <string>
#include <vector>

#include "moos/MOOSMsg.h"

class CProcessConfigReader {
 public:
  // Reads the named file. An empty name means an empty configuration (true); a file that
  // cannot be read gives false and leaves the configuration empty.
  bool SetFile(const std::string& path);
  // Uses the given text as the mission file's content (tests and tools).
  void SetText(const std::string& text);

  void EnableVerbatimQuoting(bool enable) { m_bVerbatimQuoting = enable; }

  // Global values: first line of the whole file whose key matches (blocks included).
  bool GetValue(const std::string& key, std::string& out) const;
  bool GetValue(const std::string& key, double& out) const;
  bool GetValue(const std::string& key, float& out) const;
  bool GetValue(const std::string& key, int& out) const;
  bool GetValue(const std::string& key, bool& out) const;

  // The lines of the first block named `name`, in file order: comments stripped, trimmed,
  // braces excluded, blank lines skipped. False when there is no such block.
  bool GetConfiguration(const std::string& name, STRING_LIST& lines) const;

  // A value inside one block: first "key = value" line of that block.
  bool GetConfigurationParam(const std::string& block, const std::string& key,
                             std::string& out) const;

 private:
  std::string Unquote(const std::string& value) const;

  std::vector<std::string> m_Lines;  // every non-blank line, comment stripped, trimmed
  bool m_bVerbatimQuoting = true;
};
