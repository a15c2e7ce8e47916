/*
 * Tests the boardframes codec. It checks the CRC-8 against a standard input, encodes command
 * frames against golden bytes, checks which bytes the CRC covers, reads frames back and checks
 * their validity, and converts to and from sign-magnitude bytes. It also round-trips a telemetry
 * frame in which every field is distinct, checks that short telemetry input is rejected, and
 * checks the byte counts that the serialize and deserialize templates report.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "BoardFrames.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes commandBytes(AUVExecuteCommand& command) {
  // The buffer is prefilled with 0xCC so that any byte the writer fails to set shows up in the
  // comparison.
  Bytes out(kCommandFrameSize, 0xCC);
  EXPECT_EQ(boardframes::writeCommandFrame(command, out.data()), kCommandFrameSize);
  return out;
}

TEST(Crc8, CheckValueOfTheStandardText) {
  const char* text = "123456789";
  EXPECT_EQ(boardframes::crc8(reinterpret_cast<const uint8_t*>(text), 9), 0xF4);
  // A null pointer with zero length is allowed and gives 0x00.
  EXPECT_EQ(boardframes::crc8(nullptr, 0), 0x00);
}

TEST(CommandFrame, GoldenFrames) {
  AUVExecuteCommand start;  // the board link's start-up image
  EXPECT_EQ(commandBytes(start),
            (Bytes{0xA2, 0xEB, 0x10, 0x00, 0x15, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD2, 0x2A, 0xEE}));

  AUVExecuteCommand manual;
  manual.drive_mode = 2;
  manual.thrust = boardframes::convertIntToUchar(-30, -100, 100);
  manual.yaw = 2700;
  EXPECT_EQ(commandBytes(manual),
            (Bytes{0xA2, 0xEB, 0x10, 0x00, 0x15, 0x02, 0x9E, 0x8C, 0x0A, 0x00, 0x00,
                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x31, 0x2A, 0xEE}));

  AUVExecuteCommand actuator;
  actuator.thrust = boardframes::convertIntToUchar(100, -100, 100);
  actuator.helm_top_angle = actuator.helm_bottom_angle =
      boardframes::convertIntToUchar(30, -30, 30);
  actuator.helm_left_angle = actuator.helm_right_angle =
      boardframes::convertIntToUchar(-30, -30, 30);
  EXPECT_EQ(commandBytes(actuator),
            (Bytes{0xA2, 0xEB, 0x10, 0x00, 0x15, 0xFF, 0x64, 0x00, 0x00, 0x00, 0x00,
                   0x1E, 0x1E, 0x9E, 0x9E, 0x00, 0x00, 0x00, 0xA2, 0x2A, 0xEE}));
  // writeCommandFrame stores the CRC it computed back into the command, which is why it takes the
  // command by non-const reference.
  EXPECT_EQ(actuator.crc, 0xA2);  // the computed CRC is kept in the image
}

TEST(CommandFrame, CrcCoversOnlyDriveModeThroughThrowingLoad) {
  AUVExecuteCommand command;
  command.count = 0x1234;  // outside the CRC's range
  command.size = 21;
  const Bytes a = commandBytes(command);
  // Byte 18 is still 0xD2, the same as in the default frame, so count and size are not part of the
  // CRC.
  EXPECT_EQ(a[18], 0xD2);
  command.throwing_load_enable = 1;  // last byte inside the range
  EXPECT_NE(commandBytes(command)[18], 0xD2);
}

TEST(CommandFrame, ReadBackAndValidity) {
  AUVExecuteCommand sent;
  sent.drive_mode = 2;
  sent.thrust = 0x9E;
  sent.yaw = 3599;
  sent.depth = 0x0102;
  sent.helm_top_angle = 0x91;
  sent.light_enable = 1;
  Bytes frame = commandBytes(sent);
  ASSERT_TRUE(boardframes::isValidCommandFrame(frame.data()));
  AUVExecuteCommand read;
  // The flag is preset so the test can show that readCommandFrame leaves fields outside the frame
  // untouched.
  read.manual_mode = true;
  boardframes::readCommandFrame(frame.data(), read);
  EXPECT_EQ(read.yaw, 3599);
  EXPECT_EQ(read.depth, 0x0102);
  EXPECT_EQ(read.thrust, 0x9E);
  EXPECT_EQ(read.helm_top_angle, 0x91);
  EXPECT_EQ(read.crc, sent.crc);
  EXPECT_TRUE(read.manual_mode);  // not part of the frame

  // Flipping one bit in the first byte, a payload byte, the CRC byte or the last byte must each
  // make the frame invalid.
  for (size_t offset : {0u, 7u, 18u, 20u}) {
    Bytes broken = frame;
    broken[offset] ^= 0x01;
    EXPECT_FALSE(boardframes::isValidCommandFrame(broken.data())) << "offset " << offset;
  }
}

TEST(SignMagnitude, Table) {
  struct Case {
    int value, min, max;
    uint8_t byte;
  };
  // In-range values map directly. Values beyond a bound come out as the bound: 120 gives 0x64, the
  // same as 100, and -45 gives 0x9E, the same as -30. The INT32 extremes must clamp without
  // overflowing.
  const Case cases[] = {
      {0, -100, 100, 0x00},    {50, -100, 100, 0x32},      {-50, -100, 100, 0xB2},
      {120, -100, 100, 0x64},  {-120, -100, 100, 0xE4},    {100, -100, 100, 0x64},
      {-100, -100, 100, 0xE4}, {-17, -30, 30, 0x91},       {45, -30, 30, 0x1E},
      {-45, -30, 30, 0x9E},    {INT32_MIN, -30, 30, 0x9E}, {INT32_MAX, -30, 30, 0x1E}};
  for (const Case& c : cases) {
    EXPECT_EQ(boardframes::convertIntToUchar(c.value, c.min, c.max), c.byte) << c.value;
  }
  EXPECT_EQ(boardframes::signMagnitudeValue(0x9E), -30);
  // 0x80 carries only the sign bit and reads back as 0.
  EXPECT_EQ(boardframes::signMagnitudeValue(0x80), 0);
  EXPECT_EQ(boardframes::signMagnitudeValue(0x64), 100);
}

// Every field distinct, with high bits set in the signed ones: a wrong order, width, sign or
// byte order shows as a wrong byte or a wrong value read back.
AUVEmbedded distinctTelemetry() {
  AUVEmbedded t;
  t.header = 0xEBA1;
  t.count = 0x0302;
  t.size = 0x04;
  t.drive_mode = 0x05;
  t.height = 0x0706;
  t.depth = 0x0908;
  t.yaw = 0x0B0A;
  t.pitch = -2;  // FE FF
  t.roll = static_cast<int16_t>(0x8D0C);
  t.ins_vx = 0x0F0E;
  t.ins_vy = -300;  // D4 FE
  t.ins_vz = 0x1312;
  t.lon = 1000000;    // 40 42 0F 00
  t.lat = -31200000;  // 00 ED 23 FE
  t.alt = -1;         // FF FF
  t.dvl_vx = 0x2120;
  t.dvl_vy = 0x2322;
  t.dvl_vz = 0x2524;
  t.rpm = -1500;  // 24 FA
  t.light_enable = 0x28;
  t.battery_voltage = 0x2A29;
  t.battery_level = 0x2B;
  t.battery_temp = 0x2D2C;
  // With the top bit set, this unsigned field shows up as 01 00 00 80 in the expected bytes below,
  // lowest byte first.
  t.fault_leakSensor = 0x80000001;
  t.fault_battery = 0x32;
  t.fault_emergencyBattery = 0x33;
  t.fault_thrust = 0x34;
  t.iridium = 0x35;
  t.throwing_load = 0x36;
  t.dvl_status = 0x37;
  t.crc = 0x38;
  t.footer = 0xEE1A;
  return t;
}

TEST(TelemetryFrame, FieldOrderWidthsSignsAndByteOrder) {
  const AUVEmbedded sent = distinctTelemetry();
  std::array<uint8_t, kTelemetryFrameSize> frame{};
  // The writer returns the number of bytes it wrote, which must be the full frame size.
  ASSERT_EQ(boardframes::writeTelemetryFrame(sent, frame.data()), kTelemetryFrameSize);
  const Bytes expected{0xA1, 0xEB, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                       0xFE, 0xFF, 0x0C, 0x8D, 0x0E, 0x0F, 0xD4, 0xFE, 0x12, 0x13, 0x40, 0x42,
                       0x0F, 0x00, 0x00, 0xED, 0x23, 0xFE, 0xFF, 0xFF, 0x20, 0x21, 0x22, 0x23,
                       0x24, 0x25, 0x24, 0xFA, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x01, 0x00,
                       0x00, 0x80, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x1A, 0xEE};
  EXPECT_EQ(Bytes(frame.begin(), frame.end()), expected);

  AUVEmbedded read;
  ASSERT_TRUE(boardframes::readTelemetryFrame(frame.data(), frame.size(), read));
  EXPECT_EQ(read.pitch, -2);
  EXPECT_EQ(read.roll, sent.roll);
  EXPECT_EQ(read.ins_vy, -300);
  EXPECT_EQ(read.lon, 1000000);
  EXPECT_EQ(read.lat, -31200000);
  EXPECT_EQ(read.alt, -1);
  EXPECT_EQ(read.rpm, -1500);
  EXPECT_EQ(read.battery_temp, 0x2D2C);
  EXPECT_EQ(read.fault_leakSensor, 0x80000001u);
  EXPECT_EQ(read.dvl_status, 0x37);
  EXPECT_EQ(read.crc, 0x38);
  EXPECT_EQ(read.footer, 0xEE1A);
  // Re-encoding what was read gives the same bytes, so every field made the round trip.
  std::array<uint8_t, kTelemetryFrameSize> again{};
  boardframes::writeTelemetryFrame(read, again.data());
  // Both arrays have the same fixed size, so == compares every byte.
  EXPECT_EQ(again, frame);
}

TEST(TelemetryFrame, ShortInputDecodesNothing) {
  std::array<uint8_t, kTelemetryFrameSize> frame{};
  // These bytes land in the lon field, offsets 22 to 24; read lowest first, they give 0x0F4240 =
  // 1000000.
  frame[22] = 0x40;
  frame[23] = 0x42;
  frame[24] = 0x0F;
  AUVEmbedded read;
  // One byte short makes the read fail and leaves `read` untouched: lon keeps its default of 0 and
  // header keeps kTelemetryHeader.
  EXPECT_FALSE(boardframes::readTelemetryFrame(frame.data(), kTelemetryFrameSize - 1, read));
  EXPECT_EQ(read.lon, 0);
  EXPECT_EQ(read.header, kTelemetryHeader);
  // A frame that is all zero apart from lon still decodes. The reader checks the length but not
  // the markers or the CRC.
  EXPECT_TRUE(boardframes::readTelemetryFrame(frame.data(), kTelemetryFrameSize, read));
  EXPECT_EQ(read.lon, 1000000);
}

TEST(Codec, SerializeTemplatesAdvanceTotals) {
  uint8_t out[4] = {};
  uint16_t total = 3;
  // It returns 2 bytes written and adds them to the running total, so 3 becomes 5; the low byte
  // 0xA2 comes first.
  EXPECT_EQ(boardframes::serialize<uint16_t>(0xEBA2, out, total), 2);
  EXPECT_EQ(total, 5);
  EXPECT_EQ(out[0], 0xA2);
  EXPECT_EQ(out[1], 0xEB);
  int32_t value = 0;
  const uint8_t in[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  uint16_t remaining = 10;
  // Four bytes are taken off the remaining count, so 10 becomes 6. Four 0xFF bytes read as an
  // int32 give -1.
  EXPECT_EQ(boardframes::deserialize(value, in, remaining), 4);
  EXPECT_EQ(remaining, 6);
  EXPECT_EQ(value, -1);
}

}  // namespace
