#include "AUVCmd.h"

#include <cstdio>

namespace benchboard {

AUVCmd decodeAUVCmd(const CommandFrameBytes& frame) {
  AUVCmd command;
  boardframes::readCommandFields<&AUVCmd::mode>(frame.data(), command);
  return command;
}

std::string formatCommandFrame(const CommandFrameBytes& frame) {
  AUVCmd command = decodeAUVCmd(frame);
  std::string text;
  char line[64];
  boardframes::forEachCommandField<&AUVCmd::mode>(command, [&](const char* name, auto& field) {
    const unsigned low = field & 0xFF;
    // A two-byte field shows both bytes in wire order, the count only its low byte.
    if (sizeof(field) == 2 && static_cast<void*>(&field) != &command.count)
      std::snprintf(line, sizeof(line), "%s: %u, %u\n", name, low, unsigned(field >> 8));
    else
      std::snprintf(line, sizeof(line), "%s: %u\n", name, low);
    text += line;
  });
  return text;
}

}  // namespace benchboard
