// The current value of every variable written on the bus: its latest posting, kept as the mail
// frame that goes to a client subscribing to it. Bounded in bytes: a value that does not fit is
// not kept, and neither is the older one it replaces (a subscriber then gets nothing rather than
// a stale value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace MOOS {

class CurrentValues {
 public:
  struct Value {
    std::string frame;
    uint64_t serial = 0;  // new at every Keep: tells whether a variable was posted again since
  };

  explicit CurrentValues(size_t max_bytes) : m_MaxBytes(max_bytes) {}

  // Makes `frame` the current value of `variable`. False when it did not fit (the variable then
  // has no current value).
  bool Keep(const std::string& variable, const std::string& frame);
  // The variable's current value; nullptr when it has none.
  const Value* Find(const std::string& variable) const;
  size_t Bytes() const { return m_Bytes; }

 private:
  // What one entry holds in memory, roughly.
  static size_t Cost(const std::string& variable, const std::string& frame);

  size_t m_MaxBytes;
  size_t m_Bytes = 0;
  uint64_t m_LastSerial = 0;
  std::unordered_map<std::string, Value> m_Values;
};

}  // namespace MOOS
