/*
 * A per-client output queue that can hold a place for a variable's value. Append queues frames.
 * Owe promises the variable's current value at a given serial, and later frames wait inside that
 * promise so their order is kept. Next resolves promises only when the sender reaches them and
 * returns the bytes still to write. Consume then advances past the bytes actually sent.
 */
#include "ClientOutput.h"

#include <utility>

namespace MOOS {
namespace {

constexpr size_t kCompactAbove = 1u << 20;

}  // namespace

void ClientOutput::Append(const std::string& frame) {
  // Once anything is owed, new frames go behind the last owed entry.
  if (!m_Owed.empty()) {
    m_Owed.back().after.append(frame);
    m_BytesAfterOwed += frame.size();
    return;
  }
  if (m_QueuedOffset == m_Queued.size()) {
    m_Queued.clear();
    m_QueuedOffset = 0;
  }
  m_Queued.append(frame);
}

void ClientOutput::Owe(const std::string& variable, uint64_t serial) {
  m_Owed.push_back({variable, serial, {}});
}

std::string_view ClientOutput::Next(const CurrentValues& values) {
  while (true) {
    // Priority order: a resolved value first, then queued frames, then the next owed entry.
    if (m_ValueOffset < m_Value.size()) return std::string_view(m_Value).substr(m_ValueOffset);
    if (m_QueuedOffset < m_Queued.size()) return std::string_view(m_Queued).substr(m_QueuedOffset);
    if (m_Owed.empty()) return {};
    TakeOwed(values);
  }
}

void ClientOutput::TakeOwed(const CurrentValues& values) {
  Owed& owed = m_Owed.front();
  const CurrentValues::Value* current = values.Find(owed.variable);
  // If the variable is gone or its serial has changed, the value is empty and nothing is sent for
  // this entry.
  m_Value = current != nullptr && current->serial == owed.serial ? current->frame : std::string();
  m_ValueOffset = 0;
  m_BytesAfterOwed -= owed.after.size();
  m_Queued = std::move(owed.after);
  m_QueuedOffset = 0;
  m_Owed.pop_front();
}

// count applies to the piece Next last returned and must not exceed its length.
void ClientOutput::Consume(size_t count) {
  if (m_ValueOffset < m_Value.size()) {
    m_ValueOffset += count;
    if (m_ValueOffset == m_Value.size()) {
      m_Value = std::string();  // a value may be large: its memory goes back at once
      m_ValueOffset = 0;
    }
    return;
  }
  m_QueuedOffset += count;
  if (m_QueuedOffset == m_Queued.size()) {
    m_Queued.clear();
    m_QueuedOffset = 0;
  } else if (m_QueuedOffset > kCompactAbove && m_QueuedOffset * 2 > m_Queued.size()) {
    m_Queued.erase(0, m_QueuedOffset);
    m_QueuedOffset = 0;
  }
}

}  // namespace MOOS
