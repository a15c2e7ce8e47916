#include "CommandFrameReassembler.h"

#include <algorithm>

namespace benchboard {

namespace {
// The start marker's two bytes as they stand on the wire (little-endian).
constexpr uint8_t kStart0 = kCommandHeader & 0xFF;
constexpr uint8_t kStart1 = kCommandHeader >> 8;
}  // namespace

CommandFrameReassembler::Result CommandFrameReassembler::feed(const uint8_t* data, size_t length) {
  Result result;
  if (data == nullptr) return result;
  m_held.reserve(kMaxHeldBytes + kSliceBytes);
  for (size_t taken = 0; taken < length;) {
    const size_t slice = std::min(kSliceBytes, length - taken);
    m_held.insert(m_held.end(), data + taken, data + taken + slice);
    taken += slice;
    scan(result);
  }
  return result;
}

void CommandFrameReassembler::scan(Result& result) {
  const uint8_t* bytes = m_held.data();
  const size_t count = m_held.size();
  size_t at = 0;
  while (at < count) {
    if (bytes[at] != kStart0) {
      ++at;
      continue;
    }
    if (at + 1 == count) break;  // a start marker may continue in the next read
    if (bytes[at + 1] != kStart1) {
      ++at;
      continue;
    }
    if (count - at < kCommandFrameSize) break;  // incomplete frame: wait for the rest
    const uint8_t* frame = bytes + at;
    if (!boardframes::hasCommandMarkers(frame)) {
      at += 2;  // not a frame: look for the next start marker
      continue;
    }
    if (!boardframes::isValidCommandFrame(frame)) {
      ++result.bad_crc;
      at += 2;
      continue;
    }
    std::copy(frame, frame + kCommandFrameSize, result.newest.begin());
    result.found = true;
    ++result.frames;
    at += kCommandFrameSize;
  }
  m_held.erase(m_held.begin(), m_held.begin() + static_cast<long>(at));
}

}  // namespace benchboard
