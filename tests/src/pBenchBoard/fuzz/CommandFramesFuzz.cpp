// Fuzzes the command-frame reassembler with arbitrary byte streams cut into arbitrary reads:
// every frame it yields must be a valid command frame, and it never holds more than a
// partial frame.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "CommandFrameReassembler.h"

using benchboard::CommandFrameReassembler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte sets the read size, so frames fall across reads in every way.
  const size_t read_size = 1 + data[0] % 64;
  // With the top bit set, every place where both markers line up gets its right CRC, so
  // valid frames are common among the corrupt ones.
  std::vector<uint8_t> stream(data + 1, data + size);
  if (data[0] & 0x80) {
    for (size_t at = 0; at + kCommandFrameSize <= stream.size(); ++at)
      if (stream[at] == 0xA2 && stream[at + 1] == 0xEB && stream[at + 19] == 0x2A &&
          stream[at + 20] == 0xEE)
        stream[at + 18] = boardframes::crc8(&stream[at + 5], 13);
  }
  CommandFrameReassembler reassembler;
  for (size_t at = 0; at < stream.size(); at += read_size) {
    const size_t length = std::min(read_size, stream.size() - at);
    const CommandFrameReassembler::Result result = reassembler.feed(stream.data() + at, length);
    if (result.found && !boardframes::isValidCommandFrame(result.newest.data())) std::abort();
    if (result.found != (result.frames > 0)) std::abort();
    if (reassembler.heldBytes() > CommandFrameReassembler::kMaxHeldBytes) std::abort();
    if (result.found) benchboard::formatCommandFrame(result.newest);
  }
  return 0;
}
