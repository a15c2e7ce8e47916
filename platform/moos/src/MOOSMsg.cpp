/*
 * Builds, inspects and prints single messages. The two constructors set the type tag, key, value
 * and time. Binary reuses the string constructor and then retags the message as binary. IsSkewed
 * compares the message time with a receiver's clock. TraceLine renders the message as one
 * printable line, and Trace writes that line to stdout.
 */
#include "moos/MOOSMsg.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {
// Messages further than this from the receiver's clock are skewed.
constexpr double kSkewTolerance = 5.0;
}  // namespace

CMOOSMsg::CMOOSMsg(const std::string& key, double value, double time)
    : m_cDataType(MOOS_DOUBLE), m_sKey(key), m_dfVal(value), m_dfTime(time) {}

CMOOSMsg::CMOOSMsg(const std::string& key, const std::string& value, double time)
    : m_cDataType(MOOS_STRING), m_sKey(key), m_sVal(value), m_dfTime(time) {}

CMOOSMsg CMOOSMsg::Binary(const std::string& key, const std::string& bytes, double time) {
  CMOOSMsg msg(key, bytes, time);
  msg.m_cDataType = MOOS_BINARY_STRING;
  return msg;
}

// The difference is now minus the message time, handed out through skew when it is given. Only a
// gap strictly over 5 seconds counts: now 100 and time 94 give skew 6 and true, while a gap of
// exactly 5 gives false.
bool CMOOSMsg::IsSkewed(double now, double* skew) const {
  double difference = now - m_dfTime;
  if (skew != nullptr) *skew = difference;
  return std::fabs(difference) > kSkewTolerance;
}

std::string CMOOSMsg::TraceLine() const {
  char head[400];  // room for any finite time
  // "%f" prints every integer digit, which reaches about 309 digits for the largest finite double.
  std::snprintf(head, sizeof(head), "%.6f ", m_dfTime);
  std::string line = head + m_sSrc + " " + m_sKey + " = ";
  if (IsDouble()) {
    char number[32];
    // With no format argument, to_chars writes the shortest text that reads back to the same
    // double, so 32 bytes is enough.
    auto written = std::to_chars(number, number + sizeof(number), m_dfVal);
    line.append(number, written.ptr);
  } else if (IsBinary()) {
    // Binary payloads appear only as their length, such as "<3 bytes>".
    line += "<" + std::to_string(m_sVal.size()) + " bytes>";
  } else {
    // Strings are escaped so the trace stays on one line. Backslash is doubled, and other control
    // bytes become \n, \r, \t or \xHH (byte 0x01 gives "\x01"). Bytes 0x7F and above pass
    // unchanged.
    for (char c : m_sVal) {
      switch (c) {
        case '\\':
          line += "\\\\";
          break;
        case '\n':
          line += "\\n";
          break;
        case '\r':
          line += "\\r";
          break;
        case '\t':
          line += "\\t";
          break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", static_cast<unsigned char>(c));
            line += escaped;
          } else {
            line += c;
          }
      }
    }
  }
  return line;
}

void CMOOSMsg::Trace() const {
  std::string line = TraceLine();
  line += '\n';
  // fwrite writes the exact length, and the flush makes the line appear at once.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}
