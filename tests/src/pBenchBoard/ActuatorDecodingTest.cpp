/*
 * Checks how actuator command bytes are decoded. Helm bytes are sign-magnitude degrees and thrust
 * bytes are sign-magnitude percent of 1525 rpm. Only the top helm, right helm and thrust fill the
 * first three slots, and the other slots keep their values.
 */
#include "ActuatorDecoding.h"

#include <gtest/gtest.h>

namespace benchboard {
namespace {

using namespace simdatagrams;  // the datagrams' values and slots

struct ByteCase {
  uint8_t byte;
  int expected;
};

TEST(ActuatorDecoding, HelmBytesAreSignMagnitudeDegrees) {
  // The top bit is the sign and the low seven bits are the size: 0x9E is 0x80 + 30, so -30. 0x80
  // is a negative zero and reads as 0.
  const ByteCase cases[] = {{0x00, 0}, {30, 30},   {0x1E, 30},  {0x7F, 127},
                            {0x80, 0}, {0x81, -1}, {0x9E, -30}, {0xFF, -127}};
  for (const ByteCase& c : cases)
    EXPECT_EQ(helmAngleDegrees(c.byte), c.expected) << "byte " << int(c.byte);
}

TEST(ActuatorDecoding, ThrustBytesAreSignMagnitudePercentOf1525Rpm) {
  // 0xB2 is 0x80 + 50, so minus 50 percent: 50 × 1525 / 100 = 762.5, shown as -762. 0x7F gives 127
  // percent, or 1936.
  const ByteCase cases[] = {{0x00, 0}, {1, 15},     {100, 1525},  {0x64, 1525},  {0x7F, 1936},
                            {0x80, 0}, {0x81, -15}, {0xB2, -762}, {0xE4, -1525}, {0xFF, -1936}};
  for (const ByteCase& c : cases)
    EXPECT_EQ(thrustRpm(c.byte), c.expected) << "byte " << int(c.byte);
}

TEST(ActuatorDecoding, SlotsTakeUpperHelmRightHelmAndThrust) {
  AUVCmd command;
  command.thrust = 0x64;
  command.helm_top_angle = 0x1E;
  command.helm_bottom_angle = 0x05;  // not used
  command.helm_left_angle = 0x05;    // not used
  command.helm_right_angle = 0x9E;
  CommandSlots slots = {9, 9, 9, 4, 5, 6};
  setActuatorSlots(command, slots);
  EXPECT_EQ(slots, (CommandSlots{30, -30, 1525, 4, 5, 6}));
}

}  // namespace
}  // namespace benchboard
