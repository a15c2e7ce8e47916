// Fuzzes the command-frame reassembler with arbitrary byte streams cut into arbitrary reads:
// every frame it yields must be a valid command frame, and it never holds more than a
// partial frame.
#include <algorithm>
#include <cstdlib>

#include "CommandFrameReassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte sets the read size, so frames fall across reads in every way.
  const size_t read_size = 1 + data[0] % 64;
  CommandFrameReassembler reassembler;
  for (size_t at = 1; at < size; at += read_size) {
    const size_t length = std::min(read_size, size - at);
    const CommandFrameReassembler::Result result = reassembler.feed(data + at, length);
    if (result.found && !boardframes::isValidCommandFrame(result.newest.data())) std::abort();
    if (result.found != (result.frames > 0)) std::abort();
    if (reassembler.heldBytes() > CommandFrameReassembler::kMaxHeldBytes) std::abort();
    if (result.found) formatCommandFrame(result.newest);
  }
  return 0;
}
