/*
 * Keeps each variable's latest mail frame in a hash map under a byte budget that Cost estimates
 * per entry, and stamps every kept frame with a serial from one counter shared by all variables. A
 * caller that saved a serial can later tell whether the variable was posted again since. A frame
 * that would break the budget is refused, and the variable's old entry is dropped with it.
 */
#include "CurrentValues.h"

namespace MOOS {

size_t CurrentValues::Cost(const std::string& variable, const std::string& frame) {
  constexpr size_t kEntryOverhead = 104;  // node, hash slot, the two string headers, the serial
  return variable.size() + frame.size() + kEntryOverhead;
}

bool CurrentValues::Keep(const std::string& variable, const std::string& frame) {
  auto found = m_Values.find(variable);
  const size_t old_cost = found == m_Values.end() ? 0 : Cost(variable, found->second.frame);
  const size_t new_cost = Cost(variable, frame);
  // m_Bytes always includes old_cost, so the subtraction cannot wrap. Worked: with a budget of
  // 1000, 900 in use, an old cost of 150 and a new cost of 300, the sum is 1050 > 1000, so the old
  // entry is erased and 750 bytes remain.
  if (m_Bytes - old_cost + new_cost > m_MaxBytes) {
    if (found != m_Values.end()) {
      m_Bytes -= old_cost;
      m_Values.erase(found);
    }
    return false;
  }
  m_Bytes = m_Bytes - old_cost + new_cost;
  Value& value = found == m_Values.end() ? m_Values[variable] : found->second;
  value.frame = frame;
  value.serial = ++m_LastSerial;
  return true;
}

const CurrentValues::Value* CurrentValues::Find(const std::string& variable) const {
  auto found = m_Values.find(variable);
  return found == m_Values.end() ? nullptr : &found->second;
}

}  // namespace MOOS
