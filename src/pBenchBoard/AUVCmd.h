// The emulator's record of a decoded command frame, and how it prints one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "BoardFrames.h"

namespace benchboard {
using CommandFrameBytes = std::array<uint8_t, kCommandFrameSize>;
}  // namespace benchboard

// The emulator's record of a command frame: the frame's fields (their order and widths as
// boardframes::forEachCommandField lays them out), `mode` in the place of the drive mode, no
// manual flag.
struct AUVCmd {
  uint16_t header = kCommandHeader;
  uint16_t count = 0;
  uint8_t size = 0;
  uint8_t mode = 0xFF;
  uint8_t thrust = 0;  // percent, sign-magnitude
  uint16_t yaw = 0;
  uint16_t depth = 0;
  uint8_t helm_top_angle = 0;  // rudder, degrees, sign-magnitude
  uint8_t helm_bottom_angle = 0;
  uint8_t helm_left_angle = 0;
  uint8_t helm_right_angle = 0;  // elevator, degrees, sign-magnitude
  uint8_t light_enable = 0;
  uint8_t dvl_enable = 0xFF;
  uint8_t throwing_load_enable = 0xFF;
  uint8_t crc = 0;
  uint16_t footer = kCommandFooter;
};

namespace benchboard {

// The frame's fields as they stand (no checks).
AUVCmd decodeAUVCmd(const CommandFrameBytes& frame);

// The frame's fields one per line ("header: 162, 235" ... "footer: 42, 238"), each byte as an
// unsigned decimal; two-byte fields show both bytes in wire order, the count its low byte.
std::string formatCommandFrame(const CommandFrameBytes& frame);

}  // namespace benchboard
