#include "CommandFrameReassembler.h"

#include <algorithm>

namespace benchboard {

namespace {
constexpr uint8_t kStart0 = 0xA2, kStart1 = 0xEB;  // 0xEBA2 little-endian
constexpr uint8_t kEnd0 = 0x2A, kEnd1 = 0xEE;      // 0xEE2A little-endian
constexpr size_t kEndOffset = 19;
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
    if (frame[kEndOffset] != kEnd0 || frame[kEndOffset + 1] != kEnd1) {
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
