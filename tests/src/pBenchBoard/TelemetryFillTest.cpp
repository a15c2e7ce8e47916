#include "TelemetryFill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace benchboard {
namespace {

using namespace simdatagrams;  // the datagrams' values and slots

std::vector<uint8_t> frameBytes(const AUVEmbedded& telemetry) {
  std::vector<uint8_t> bytes(kTelemetryFrameSize);
  boardframes::writeTelemetryFrame(telemetry, bytes.data());
  return bytes;
}

TEST(TelemetryFill, FrameOfOneStateDatagram) {
  StateValues values{};
  values[kStateU] = 0.5;
  values[kStateV] = -0.25;
  values[kStateW] = 1.25;
  values[kStateP] = 1;
  values[kStateQ] = 2;
  values[kStateR] = 3;
  values[kStateX] = 10;
  values[kStateY] = 20;
  values[kStateZ] = 2.5;
  values[kStateRoll] = -1.5;
  values[kStatePitch] = 3.25;
  values[kStateYaw] = 359.75;
  values[kStateLat] = 43.25;
  values[kStateLon] = -121.5;
  values[kStateAlt] = -2.5;
  const std::vector<uint8_t> expected = {
      0xA1, 0xEB, 0x07, 0x00, 0x33, 0xFF,  // header, count 7, size 51, drive mode
      0x9C, 0xFF, 0xFA, 0x00,              // height -100, depth 250
      0x87, 0x8C, 0x45, 0x01, 0x6A, 0xFF,  // yaw 35975, pitch 325, roll -150
      0x32, 0x00, 0xE7, 0xFF, 0x7D, 0x00,  // ins velocities 50, -25, 125
      0xA0, 0x0E, 0xC2, 0xF8,              // lon -121500000
      0x50, 0xF1, 0x93, 0x02,              // lat 43250000
      0x06, 0xFF,                          // alt -250
      0x32, 0x00, 0xE7, 0xFF, 0x7D, 0x00,  // dvl velocities as the ins ones
      0x00, 0x00, 0x01,                    // rpm 0, light 1
      0x00, 0x04, 0x3C, 0xD5, 0x00,        // battery voltage 1024, level 60, temperature 213
      0x80, 0x00, 0x00, 0x00,              // leak sensor mask 128
      0x2E, 0xAA, 0x76,                    // battery 46, emergency battery 170, thrust 118
      0xFF, 0xFF, 0x00, 0xFF,              // iridium, throwing load, dvl status, crc
      0x1A, 0xEE};
  EXPECT_EQ(frameBytes(makeTelemetry(scaleState(values), 7)), expected);
}

TEST(TelemetryFill, CountKeepsTheLowSixteenBitsOfTheStep) {
  const uuv state;
  EXPECT_EQ(makeTelemetry(state, 1).count, 1);
  EXPECT_EQ(makeTelemetry(state, 65535).count, 65535);
  EXPECT_EQ(makeTelemetry(state, 65536).count, 0);
  EXPECT_EQ(makeTelemetry(state, 65536).size, 51);
  EXPECT_EQ(makeTelemetry(state, 65536).crc, 0xFF);
}

TEST(TelemetryFill, ValuesThatAreNotFiniteBecomeZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  StateValues values;
  values.fill(nan);
  values[kStateZ] = inf;      // depth and height
  values[kStateLat] = 1e308;  // finite, but a million times it is not
  values[kStateLon] = -inf;
  const AUVEmbedded frame = makeTelemetry(scaleState(values), 1);
  EXPECT_EQ(frame.height, 0);
  EXPECT_EQ(frame.depth, 0);
  EXPECT_EQ(frame.yaw, 0);
  EXPECT_EQ(frame.pitch, 0);
  EXPECT_EQ(frame.roll, 0);
  EXPECT_EQ(frame.ins_vx, 0);
  EXPECT_EQ(frame.dvl_vz, 0);
  EXPECT_EQ(frame.lat, 0);
  EXPECT_EQ(frame.lon, 0);
  EXPECT_EQ(frame.alt, 0);
  EXPECT_EQ(frame.battery_voltage, 1024);  // the constants stay
}

TEST(TelemetryFill, WholeNumbersKeepTheirLowBitsWithoutOverflow) {
  struct Case {
    double value;
    uint16_t as_u16;
    int16_t as_i16;
    int32_t as_i32;
  };
  const Case cases[] = {
      {0.9, 0, 0, 0},
      {-0.9, 0, 0, 0},
      {-100.7, 0xFF9C, -100, -100},
      {65535.5, 0xFFFF, -1, 65535},
      {65536.0, 0, 0, 65536},
      {40000.0, 40000, -25536, 40000},
      {4294967296.0 + 5, 5, 5, 5},  // 2^32 + 5
      {1e300, 0xFFFF, -1, -1},      // saturates at the largest 64-bit integer first
      {-1e300, 0, 0, 0},            // and at the smallest
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wholeLowBits<uint16_t>(c.value), c.as_u16) << c.value;
    EXPECT_EQ(wholeLowBits<int16_t>(c.value), c.as_i16) << c.value;
    EXPECT_EQ(wholeLowBits<int32_t>(c.value), c.as_i32) << c.value;
  }
}

}  // namespace
}  // namespace benchboard
