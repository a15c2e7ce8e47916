// Finds command frames in the byte stream from the board link, whatever blocks the reads
// return: a frame starts with A2 EB, has 2A EE at offset 19 and a CRC-8 over offsets 5..17 at
// offset 18. A frame split over two reads is completed by the next; bytes that cannot begin a
// frame are skipped. At most one partial frame (20 bytes) is held between reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "AUVCmd.h"

namespace benchboard {

class CommandFrameReassembler {
 public:
  static constexpr size_t kMaxHeldBytes = kCommandFrameSize - 1;

  struct Result {
    bool found = false;          // at least one valid frame in this read
    CommandFrameBytes newest{};  // the last valid frame of this read
    unsigned frames = 0;         // valid frames completed by this read
    unsigned bad_crc = 0;        // frames with both markers but a wrong CRC, dropped
  };

  Result feed(const uint8_t* data, size_t length);
  // Forgets the held partial frame (a new connection starts a new stream).
  void reset() { m_held.clear(); }
  size_t heldBytes() const { return m_held.size(); }

 private:
  // Input is scanned in slices, so the working buffer stays small whatever a read returns.
  static constexpr size_t kSliceBytes = 4096;

  void scan(Result& result);

  std::vector<uint8_t> m_held;  // a possible partial frame from earlier reads, then a slice
};

}  // namespace benchboard
