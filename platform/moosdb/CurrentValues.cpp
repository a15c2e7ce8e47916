#include "CurrentValues.h"

namespace MOOS {

size_t CurrentValues::Cost(const std::string& variable, const std::string& frame) {
  constexpr size_t kEntryOverhead = 96;  // node, hash slot and the two string headers
  return variable.size() + frame.size() + kEntryOverhead;
}

bool CurrentValues::Keep(const std::string& variable, const std::string& frame) {
  auto found = m_Frames.find(variable);
  const size_t old_cost = found == m_Frames.end() ? 0 : Cost(variable, found->second);
  const size_t new_cost = Cost(variable, frame);
  if (m_Bytes - old_cost + new_cost > m_MaxBytes) {
    if (found != m_Frames.end()) {
      m_Bytes -= old_cost;
      m_Frames.erase(found);
    }
    return false;
  }
  m_Bytes = m_Bytes - old_cost + new_cost;
  if (found == m_Frames.end()) {
    m_Frames.emplace(variable, frame);
  } else {
    found->second = frame;
  }
  return true;
}

const std::string* CurrentValues::Find(const std::string& variable) const {
  auto found = m_Frames.find(variable);
  return found == m_Frames.end() ? nullptr : &found->second;
}

}  // namespace MOOS
