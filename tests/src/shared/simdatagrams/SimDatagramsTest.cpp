/*
 * These tests check the simulator datagram codecs. A state datagram holds fifteen doubles, each
 * stored little-endian in eight bytes, and decodes into StateValues indexed by the kState
 * constants. A command datagram holds six doubles. Each test builds or encodes bytes, then decodes
 * and encodes back, so the two directions are checked against each other. A state decode of any
 * length other than kStateDatagramSize returns false and leaves the target untouched.
 */
#include "SimDatagrams.h"

#include <gtest/gtest.h>

#include <vector>

namespace simdatagrams {
namespace {

TEST(SimDatagrams, StateDatagramIsFifteenLittleEndianDoubles) {
  std::vector<uint8_t> datagram(kStateDatagramSize, 0);
  // 1.0 is 3FF0000000000000; -2.5 is C004000000000000.
  datagram[7] = 0x3F;
  // In little-endian order, byte 7 of a slot is its most significant byte. So slot 0 gets its top
  // two bytes, and every other byte stays zero.
  datagram[6] = 0xF0;
  // Slot 14 starts at byte 14 * 8 = 112, so its top two bytes are 119 and 118. The checks below
  // expect kStateU in slot 0 and kStateAlt in slot 14.
  datagram[14 * 8 + 7] = 0xC0;
  datagram[14 * 8 + 6] = 0x04;
  StateValues values;
  ASSERT_TRUE(decodeStateDatagram(datagram.data(), datagram.size(), values));
  EXPECT_EQ(values[kStateU], 1.0);
  EXPECT_EQ(values[kStateAlt], -2.5);
  EXPECT_EQ(values[kStateZ], 0.0);

  // Re-encoding must reproduce every byte, the zero slots included.
  const auto encoded = encodeStateDatagram(values);
  EXPECT_EQ(std::vector<uint8_t>(encoded.begin(), encoded.end()), datagram);
}

TEST(SimDatagrams, StateDatagramOfOtherLengthIsRefusedAndLeavesTheValues) {
  const std::vector<uint8_t> long_datagram(kStateDatagramSize + 8, 0x11);
  // The lengths are just either side of the exact size (119, 121) and well away from it. The
  // buffer is 128 bytes, so every length tried can be read.
  for (size_t length : {size_t(0), size_t(8), size_t(64), size_t(119), size_t(121), size_t(128)}) {
    StateValues values;
    // Filling with 7.0 first shows that a refused decode writes nothing, checked at the first and
    // last slots.
    values.fill(7.0);
    EXPECT_FALSE(decodeStateDatagram(long_datagram.data(), length, values)) << length;
    EXPECT_EQ(values[0], 7.0);
    EXPECT_EQ(values[14], 7.0);
  }
}

TEST(SimDatagrams, CommandDatagramIsSixLittleEndianDoubles) {
  const CommandSlots slots = {30, -30, 1525, 2.5, 90, 1.5};
  const auto bytes = encodeCommandDatagram(slots);
  // Six doubles of eight bytes give 48.
  ASSERT_EQ(bytes.size(), 48u);
  // 30.0 is 403E000000000000.
  EXPECT_EQ(bytes[7], 0x40);
  EXPECT_EQ(bytes[6], 0x3E);
  // The low byte of 30.0 is zero.
  EXPECT_EQ(bytes[0], 0x00);
  CommandSlots decoded;
  ASSERT_TRUE(decodeCommandDatagram(bytes.data(), bytes.size(), decoded));
  EXPECT_EQ(decoded, slots);
}

}  // namespace
}  // namespace simdatagrams
