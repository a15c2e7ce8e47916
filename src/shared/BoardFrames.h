// The two frames exchanged with the vehicle's control board over TCP port 8001:
// the 21-byte command frame (to the board) and the 59-byte telemetry frame (from it).
// Fields are packed with no gaps, every multi-byte field little-endian; signed actuator values
// in the command frame are sign-magnitude bytes, signed telemetry fields two's complement.
//
// Command frame:  A2 EB | count u16 | size u8 | drive_mode | thrust | yaw u16 | depth u16 |
//                 top | bottom | left | right | light | dvl | throwing_load | crc8 | 2A EE
// The CRC-8 (poly 0x07, init 0, no reflection, no final XOR) covers offsets 5..17.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

constexpr size_t kCommandFrameSize = 21;
constexpr size_t kTelemetryFrameSize = 59;
constexpr uint16_t kCommandHeader = 0xEBA2;
constexpr uint16_t kCommandFooter = 0xEE2A;
constexpr uint16_t kTelemetryHeader = 0xEBA1;
constexpr uint16_t kTelemetryFooter = 0xEE1A;
// Where the command frame's check byte stands: just before the two-byte end marker.
constexpr size_t kCommandCrcOffset = kCommandFrameSize - 3;

// Command image: the fields of the next command frame, plus the manual-mode flag (not sent).
// Defaults are the board link's start-up values.
struct AUVExecuteCommand {
  uint16_t header = kCommandHeader;
  uint16_t count = 16;
  uint8_t size = 21;
  uint8_t drive_mode = 0xFF;  // 0xFF normal, 2 manual driving
  uint8_t thrust = 0;         // percent, sign-magnitude
  uint16_t yaw = 0;           // tenths of a degree, 0..3599
  uint16_t depth = 0;
  uint8_t helm_top_angle = 0;  // degrees, sign-magnitude
  uint8_t helm_bottom_angle = 0;
  uint8_t helm_left_angle = 0;
  uint8_t helm_right_angle = 0;
  uint8_t light_enable = 0;
  uint8_t dvl_enable = 0;
  uint8_t throwing_load_enable = 0;
  uint8_t crc = 0;
  uint16_t footer = kCommandFooter;
  bool manual_mode = false;
};

// Telemetry image: the fields of a telemetry frame. Defaults are the board link's start-up
// values (markers, drive mode, iridium and throwing load 0xFF, the rest 0).
struct AUVEmbedded {
  uint16_t header = kTelemetryHeader;
  uint16_t count = 0;
  uint8_t size = 0;
  uint8_t drive_mode = 0xFF;
  uint16_t height = 0;  // 0.01 m
  uint16_t depth = 0;   // 0.01 m
  uint16_t yaw = 0;     // 0.01 degree
  int16_t pitch = 0;    // 0.01 degree
  int16_t roll = 0;     // 0.01 degree
  int16_t ins_vx = 0;   // 0.01 m/s
  int16_t ins_vy = 0;
  int16_t ins_vz = 0;
  int32_t lon = 0;  // 1e-6 degree
  int32_t lat = 0;  // 1e-6 degree
  int16_t alt = 0;  // 0.01 m
  int16_t dvl_vx = 0;
  int16_t dvl_vy = 0;
  int16_t dvl_vz = 0;
  int16_t rpm = 0;
  uint8_t light_enable = 0;
  uint16_t battery_voltage = 0;
  uint8_t battery_level = 0;
  uint16_t battery_temp = 0;
  uint32_t fault_leakSensor = 0;
  uint8_t fault_battery = 0;
  uint8_t fault_emergencyBattery = 0;
  uint8_t fault_thrust = 0;
  uint8_t iridium = 0xFF;
  uint8_t throwing_load = 0xFF;
  uint8_t dvl_status = 0;
  uint8_t crc = 0;
  uint16_t footer = kTelemetryFooter;
};

namespace boardframes {

// Copies the value's bytes, little-endian, to `out`; adds its size to `total`; returns the size.
template <typename T>
uint16_t serialize(T value, uint8_t* out, uint16_t& total) {
  using Unsigned = std::make_unsigned_t<T>;
  Unsigned bits;
  std::memcpy(&bits, &value, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
  total = static_cast<uint16_t>(total + sizeof(T));
  return sizeof(T);
}

// Fills `field` from sizeof(T) little-endian bytes at `in`; subtracts the size from `remaining`;
// returns the size.
template <typename T>
uint16_t deserialize(T& field, const uint8_t* in, uint16_t& remaining) {
  using Unsigned = std::make_unsigned_t<T>;
  Unsigned bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i)
    bits = static_cast<Unsigned>(bits | Unsigned(in[i]) << (8 * i));
  std::memcpy(&field, &bits, sizeof(T));
  remaining = static_cast<uint16_t>(remaining - sizeof(T));
  return sizeof(T);
}

// Calls visit(name, field) for every field of the command frame, in wire order, on a record
// of the frame's fields: AUVExecuteCommand, or another record of the same fields (the board
// emulator's AUVCmd), whose drive-mode member is DriveMode. The names are the frame's.
template <auto DriveMode, typename Command, typename Visit>
void forEachCommandField(Command& c, Visit visit) {
  visit("header", c.header);
  visit("count", c.count);
  visit("size", c.size);
  visit("drive_mode", c.*DriveMode);
  visit("thrust", c.thrust);
  visit("yaw", c.yaw);
  visit("depth", c.depth);
  visit("helm_top_angle", c.helm_top_angle);
  visit("helm_bottom_angle", c.helm_bottom_angle);
  visit("helm_left_angle", c.helm_left_angle);
  visit("helm_right_angle", c.helm_right_angle);
  visit("light_enable", c.light_enable);
  visit("dvl_enable", c.dvl_enable);
  visit("throwing_load_enable", c.throwing_load_enable);
  visit("crc", c.crc);
  visit("footer", c.footer);
}

// Decodes the 21 bytes at `in` into a record of the command frame's fields whose drive-mode
// member is DriveMode. No checks.
template <auto DriveMode, typename Command>
void readCommandFields(const uint8_t* in, Command& command) {
  uint16_t remaining = kCommandFrameSize;
  forEachCommandField<DriveMode>(
      command, [&](const char*, auto& field) { in += deserialize(field, in, remaining); });
}

// CRC-8/SMBUS: polynomial 0x07, initial 0, MSB first, no reflection, no final XOR.
uint8_t crc8(const uint8_t* data, size_t length);

// Sign-magnitude byte of `value` clamped to [min, max] (min < 0 < max, magnitudes below 128).
uint8_t convertIntToUchar(int value, int min, int max);
// The signed value of a sign-magnitude byte (0x80 gives 0, 0x9E gives -30).
int signMagnitudeValue(uint8_t byte);

// Writes the 21-byte command frame of `command` to `out`, storing the computed CRC in
// command.crc; returns the bytes written (21).
size_t writeCommandFrame(AUVExecuteCommand& command, uint8_t* out);
// Decodes the 21 bytes at `in` into `command` (manual_mode untouched). No checks.
void readCommandFrame(const uint8_t* in, AUVExecuteCommand& command);
// True when the 21 bytes at `in` begin with the start marker and end with the end marker.
bool hasCommandMarkers(const uint8_t* in);
// True when the 21 bytes at `in` have both markers and a matching CRC-8.
bool isValidCommandFrame(const uint8_t* in);

// Writes the 59-byte telemetry frame of `telemetry` to `out` as it stands (crc included).
size_t writeTelemetryFrame(const AUVEmbedded& telemetry, uint8_t* out);
// Decodes a telemetry frame from the first 59 of `length` bytes; false (nothing decoded) when
// fewer than 59 bytes are given.
bool readTelemetryFrame(const uint8_t* in, size_t length, AUVEmbedded& telemetry);

}  // namespace boardframes
