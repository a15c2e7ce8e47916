#include "BoardFrames.h"

namespace boardframes {

namespace {
constexpr uint8_t kCrcPolynomial = 0x07;
constexpr size_t kCrcFirstByte = 5;  // drive_mode
constexpr size_t kCrcLength = 13;    // drive_mode .. throwing_load_enable

// Calls visit(field) for every field of the telemetry frame, in wire order. `Telemetry` is
// AUVEmbedded, const or not, so one field list serves the writer and the reader.
template <typename Telemetry, typename Visit>
void forEachTelemetryField(Telemetry& t, Visit visit) {
  visit(t.header);
  visit(t.count);
  visit(t.size);
  visit(t.drive_mode);
  visit(t.height);
  visit(t.depth);
  visit(t.yaw);
  visit(t.pitch);
  visit(t.roll);
  visit(t.ins_vx);
  visit(t.ins_vy);
  visit(t.ins_vz);
  visit(t.lon);
  visit(t.lat);
  visit(t.alt);
  visit(t.dvl_vx);
  visit(t.dvl_vy);
  visit(t.dvl_vz);
  visit(t.rpm);
  visit(t.light_enable);
  visit(t.battery_voltage);
  visit(t.battery_level);
  visit(t.battery_temp);
  visit(t.fault_leakSensor);
  visit(t.fault_battery);
  visit(t.fault_emergencyBattery);
  visit(t.fault_thrust);
  visit(t.iridium);
  visit(t.throwing_load);
  visit(t.dvl_status);
  visit(t.crc);
  visit(t.footer);
}

// Serializes every field that `forEach` visits to `out`; returns the bytes written.
template <typename Frame, typename ForEach>
size_t writeFields(Frame& frame, uint8_t* out, ForEach forEach) {
  uint16_t total = 0;
  uint8_t* at = out;
  forEach(frame, [&](auto field) { at += serialize(field, at, total); });
  return total;
}

// Deserializes every field that `forEach` visits from `size` bytes at `in`.
template <typename Frame, typename ForEach>
void readFields(const uint8_t* in, uint16_t size, Frame& frame, ForEach forEach) {
  uint16_t remaining = size;
  const uint8_t* at = in;
  forEach(frame, [&](auto& field) { at += deserialize(field, at, remaining); });
}

// The fields of each frame, in wire order, for writeFields and readFields.
const auto kCommandFields = [](auto& frame, auto visit) {
  forEachCommandField<&AUVExecuteCommand::drive_mode>(
      frame, [&](const char*, auto& field) { visit(field); });
};
const auto kTelemetryFields = [](auto& frame, auto visit) { forEachTelemetryField(frame, visit); };
}  // namespace

uint8_t crc8(const uint8_t* data, size_t length) {
  uint8_t crc = 0;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      const bool topBit = (crc & 0x80) != 0;
      crc = static_cast<uint8_t>(crc << 1);
      if (topBit) crc ^= kCrcPolynomial;
    }
  }
  return crc;
}

uint8_t convertIntToUchar(int value, int min, int max) {
  if (value >= 0) return static_cast<uint8_t>(value > max ? max : value);
  // value < min also covers INT_MIN, so the negation below never overflows.
  const int magnitude = value < min ? -min : -value;
  return static_cast<uint8_t>(0x80 | (magnitude & 0x7F));
}

int signMagnitudeValue(uint8_t byte) {
  const int magnitude = byte & 0x7F;
  return (byte & 0x80) ? -magnitude : magnitude;
}

size_t writeCommandFrame(AUVExecuteCommand& command, uint8_t* out) {
  const size_t written = writeFields(command, out, kCommandFields);
  // The CRC covers bytes already in place; store it in the image and in its slot.
  command.crc = crc8(out + kCrcFirstByte, kCrcLength);
  out[kCommandCrcOffset] = command.crc;
  return written;
}

void readCommandFrame(const uint8_t* in, AUVExecuteCommand& command) {
  readCommandFields<&AUVExecuteCommand::drive_mode>(in, command);
}

bool hasCommandMarkers(const uint8_t* in) {
  AUVExecuteCommand frame;
  readCommandFrame(in, frame);
  return frame.header == kCommandHeader && frame.footer == kCommandFooter;
}

bool isValidCommandFrame(const uint8_t* in) {
  return hasCommandMarkers(in) && in[kCommandCrcOffset] == crc8(in + kCrcFirstByte, kCrcLength);
}

size_t writeTelemetryFrame(const AUVEmbedded& telemetry, uint8_t* out) {
  return writeFields(telemetry, out, kTelemetryFields);
}

bool readTelemetryFrame(const uint8_t* in, size_t length, AUVEmbedded& telemetry) {
  if (length < kTelemetryFrameSize) return false;
  readFields(in, kTelemetryFrameSize, telemetry, kTelemetryFields);
  return true;
}

}  // namespace boardframes
