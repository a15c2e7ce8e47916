// Decodes arbitrary bytes as telemetry and command frames: never reads past the input, and a
// decoded frame re-encodes to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "BoardFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AUVEmbedded telemetry;
  if (boardframes::readTelemetryFrame(data, size, telemetry)) {
    uint8_t again[kTelemetryFrameSize];
    boardframes::writeTelemetryFrame(telemetry, again);
    if (std::memcmp(again, data, kTelemetryFrameSize) != 0) std::abort();
  } else if (size >= kTelemetryFrameSize) {
    std::abort();
  }
  if (size >= kCommandFrameSize) {
    AUVExecuteCommand command;
    boardframes::readCommandFrame(data, command);
    const bool valid = boardframes::isValidCommandFrame(data);
    uint8_t again[kCommandFrameSize];
    boardframes::writeCommandFrame(command, again);
    // Re-encoding recomputes the CRC: the bytes match exactly when the frame's CRC was right.
    const bool same = std::memcmp(again, data, kCommandFrameSize) == 0;
    const bool markersRight = command.header == kCommandHeader && command.footer == kCommandFooter;
    if (valid != (same && markersRight)) std::abort();
  }
  return 0;
}
