#include "AUVCmd.h"

#include <cstdio>

namespace benchboard {

AUVCmd decodeAUVCmd(const CommandFrameBytes& frame) {
  AUVExecuteCommand wire;
  boardframes::readCommandFrame(frame.data(), wire);
  AUVCmd command;
  command.header = wire.header;
  command.count = wire.count;
  command.size = wire.size;
  command.mode = wire.drive_mode;
  command.thrust = wire.thrust;
  command.yaw = wire.yaw;
  command.depth = wire.depth;
  command.helm_top_angle = wire.helm_top_angle;
  command.helm_bottom_angle = wire.helm_bottom_angle;
  command.helm_left_angle = wire.helm_left_angle;
  command.helm_right_angle = wire.helm_right_angle;
  command.light_enable = wire.light_enable;
  command.dvl_enable = wire.dvl_enable;
  command.throwing_load_enable = wire.throwing_load_enable;
  command.crc = wire.crc;
  command.footer = wire.footer;
  return command;
}

namespace {
struct PrintedField {
  const char* name;
  size_t offset;
  size_t bytes;  // 1 or 2 printed
};
constexpr PrintedField kPrintedFields[] = {
    {"header", 0, 2},
    {"count", 2, 1},
    {"size", 4, 1},
    {"drive_mode", 5, 1},
    {"thrust", 6, 1},
    {"yaw", 7, 2},
    {"depth", 9, 2},
    {"helm_top_angle", 11, 1},
    {"helm_bottom_angle", 12, 1},
    {"helm_left_angle", 13, 1},
    {"helm_right_angle", 14, 1},
    {"light_enable", 15, 1},
    {"dvl_enable", 16, 1},
    {"throwing_load_enable", 17, 1},
    {"crc", 18, 1},
    {"footer", 19, 2},
};
}  // namespace

std::string formatCommandFrame(const CommandFrameBytes& frame) {
  std::string text;
  char line[64];
  for (const PrintedField& field : kPrintedFields) {
    if (field.bytes == 2)
      std::snprintf(line, sizeof(line), "%s: %u, %u\n", field.name, unsigned(frame[field.offset]),
                    unsigned(frame[field.offset + 1]));
    else
      std::snprintf(line, sizeof(line), "%s: %u\n", field.name, unsigned(frame[field.offset]));
    text += line;
  }
  return text;
}

}  // namespace benchboard
