// A single posting on the bus: a named value (text, number or bytes) with the time it was
// posted, the process that posted it and that process's community.
#pragma once

#include <list>
#include <string>

// Value kinds, also used as the type byte on the wire between clients and the server.
enum MOOSMsgDataType : char {
  MOOS_DOUBLE = 'D',
  MOOS_STRING = 'S',
  MOOS_BINARY_STRING = 'B',
};

class CMOOSMsg {
 public:
  CMOOSMsg() = default;
  CMOOSMsg(const std::string& key, double value, double time);
  CMOOSMsg(const std::string& key, const std::string& value, double time);

  // A binary posting: the bytes travel unchanged; GetString returns them.
  static CMOOSMsg Binary(const std::string& key, const std::string& bytes, double time);

  const std::string& GetKey() const { return m_sKey; }
  // The text value; "" for a number.
  std::string GetString() const { return IsDouble() ? std::string() : m_sVal; }
  // The number value; 0 for a text.
  double GetDouble() const { return IsDouble() ? m_dfVal : 0.0; }
  bool IsDouble() const { return m_cDataType == MOOS_DOUBLE; }
  bool IsString() const { return m_cDataType == MOOS_STRING; }
  bool IsBinary() const { return m_cDataType == MOOS_BINARY_STRING; }
  char GetType() const { return m_cDataType; }
  double GetTime() const { return m_dfTime; }
  const std::string& GetSource() const { return m_sSrc; }
  const std::string& GetCommunity() const { return m_sOriginatingCommunity; }

  // True when the message is older or newer than now by more than the platform's tolerance;
  // *skew (optional) receives now - message time.
  bool IsSkewed(double now, double* skew = nullptr) const;

  // One line on standard output describing the message: TraceLine() and a line break.
  void Trace() const;
  // "time source key = value": the time with six decimals, a number in its shortest exact
  // form, bytes as "<N bytes>", a text with backslashes, line breaks, tabs and other control
  // characters escaped (as \\, \n, \r, \t, \xHH) so that it stays on one line.
  std::string TraceLine() const;

  void SetTime(double time) { m_dfTime = time; }
  void SetSource(const std::string& source) { m_sSrc = source; }
  void SetCommunity(const std::string& community) { m_sOriginatingCommunity = community; }

 private:
  char m_cDataType = MOOS_DOUBLE;
  std::string m_sKey;
  std::string m_sVal;
  double m_dfVal = 0.0;
  double m_dfTime = 0.0;
  std::string m_sSrc;
  std::string m_sOriginatingCommunity;
};

using MOOSMSG_LIST = std::list<CMOOSMsg>;
using STRING_LIST = std::list<std::string>;
