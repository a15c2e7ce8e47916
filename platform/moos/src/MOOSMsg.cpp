#include "moos/MOOSMsg.h"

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

bool CMOOSMsg::IsSkewed(double now, double* skew) const {
  double difference = now - m_dfTime;
  if (skew != nullptr) *skew = difference;
  return std::fabs(difference) > kSkewTolerance;
}

void CMOOSMsg::Trace() const {
  if (IsDouble()) {
    std::printf("%.6f %s %s = %.10g\n", m_dfTime, m_sSrc.c_str(), m_sKey.c_str(), m_dfVal);
  } else if (IsBinary()) {
    std::printf("%.6f %s %s = <%zu bytes>\n", m_dfTime, m_sSrc.c_str(), m_sKey.c_str(),
                m_sVal.size());
  } else {
    std::printf("%.6f %s %s = %s\n", m_dfTime, m_sSrc.c_str(), m_sKey.c_str(), m_sVal.c_str());
  }
  std::fflush(stdout);
}
