// What the server has still to send one client, in order: frames queued for it (live postings,
// replies) and, between them, the current values it is owed for its subscriptions. An owed value
// is held as its variable's name and read out of the current values only once everything before
// it has been written, so a subscriber owed more current values than its bound of queued bytes
// gets them as it reads; the bound applies to the queued frames alone. An owed value goes out as
// it stood at subscribe time; when the variable is posted again before that, the later posting,
// queued behind it, takes its place (the client never gets an older value after a newer one, nor
// one posting twice).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "CurrentValues.h"

namespace MOOS {

class ClientOutput {
 public:
  // Queues a frame after everything queued or owed so far.
  void Append(const std::string& frame);
  // Owes the current value of `variable`, whose serial is `serial` now, after everything so far.
  void Owe(const std::string& variable, uint64_t serial);
  // The bytes to write next; empty when nothing is waiting. Reads owed values out of `values`.
  std::string_view Next(const CurrentValues& values);
  // `count` bytes of what Next returned have been written.
  void Consume(size_t count);
  // Bytes of queued frames not yet written (owed values do not count).
  size_t QueuedBytes() const { return m_Queued.size() - m_QueuedOffset + m_BytesAfterOwed; }
  bool Empty() const {
    return m_ValueOffset == m_Value.size() && m_QueuedOffset == m_Queued.size() && m_Owed.empty();
  }

 private:
  struct Owed {
    std::string variable;
    uint64_t serial = 0;
    std::string after;  // the frames queued after this value, before the next owed one
  };

  // Moves the first owed value into m_Value (unless it was posted again since) and the frames
  // after it into m_Queued; both are written out.
  void TakeOwed(const CurrentValues& values);

  std::string m_Value;  // an owed value being written, before m_Queued
  size_t m_ValueOffset = 0;
  std::string m_Queued;  // frames to write, before the first owed value
  size_t m_QueuedOffset = 0;
  std::deque<Owed> m_Owed;
  size_t m_BytesAfterOwed = 0;
};

}  // namespace MOOS
