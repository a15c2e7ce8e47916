/*
 * Tests the rebuilding of fixed-size command frames from a byte stream read in pieces, and the
 * decoding and printing of one frame. The reassembler keeps a partial frame between feed() calls,
 * so a frame split across reads is found by the later call. Each result tells whether a frame was
 * found, how many were seen, which one was newest and how many were dropped for a bad CRC. Bytes
 * outside frames are skipped, and the number of bytes held stays bounded.
 */
#include "CommandFrameReassembler.h"

#include <gtest/gtest.h>

#include <vector>

#include "CommandFrameSamples.h"

namespace benchboard {
namespace {

// Joins the parts, in order, into one stream.
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
// Copies a fixed-size frame into a vector so it can be joined.
std::vector<uint8_t> bytes(const CommandFrameBytes& frame) {
  return {frame.begin(), frame.end()};
}

TEST(CommandFrameReassembler, FrameSplitAtAnyOffsetIsCompletedByTheNextRead) {
  // For every split from 1 to one short of the frame size, the first feed holds its piece with no
  // result, and the second completes the frame and leaves nothing held.
  for (size_t split = 1; split < kCommandFrameSize; ++split) {
    CommandFrameReassembler reassembler;
    const auto first = reassembler.feed(kActuatorFrame.data(), split);
    EXPECT_FALSE(first.found) << "split " << split;
    const auto second = reassembler.feed(kActuatorFrame.data() + split, kCommandFrameSize - split);
    ASSERT_TRUE(second.found) << "split " << split;
    EXPECT_EQ(second.newest, kActuatorFrame);
    EXPECT_EQ(second.frames, 1u);
    EXPECT_EQ(reassembler.heldBytes(), 0u);
  }
}

TEST(CommandFrameReassembler, NewestOfSeveralFramesInOneReadIsTheResult) {
  CommandFrameReassembler reassembler;
  const auto stream = join({bytes(kActuatorFrame), bytes(kManualFrame)});
  const auto result = reassembler.feed(stream.data(), stream.size());
  ASSERT_TRUE(result.found);
  // Both frames in the one read are counted, and the result is the later one.
  EXPECT_EQ(result.frames, 2u);
  EXPECT_EQ(result.newest, kManualFrame);
}

TEST(CommandFrameReassembler, FrameWithBadCrcIsDroppedAndCounted) {
  CommandFrameBytes corrupted = kActuatorFrame;
  corrupted[6] = 0x63;  // thrust changed, CRC not
  CommandFrameReassembler reassembler;
  const auto alone = reassembler.feed(corrupted.data(), corrupted.size());
  EXPECT_FALSE(alone.found);
  EXPECT_EQ(alone.bad_crc, 1u);

  const auto stream = join({bytes(kManualFrame), bytes(corrupted)});
  const auto after_good = reassembler.feed(stream.data(), stream.size());
  ASSERT_TRUE(after_good.found);
  EXPECT_EQ(after_good.newest, kManualFrame);  // the later, corrupt frame does not replace it
  // bad_crc counts only this feed's frames; the earlier call's one is not added.
  EXPECT_EQ(after_good.bad_crc, 1u);
}

TEST(CommandFrameReassembler, BytesAroundFramesAreSkipped) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
  };
  // Each stream holds one good frame among other bytes: plain junk, 22 bytes that open with the
  // start bytes but form no frame, a repeated first byte, or ten bytes of a second frame that
  // never completes.
  const Case cases[] = {
      {"junk before", join({{0x00, 0x2A, 0xEE, 0x13}, bytes(kActuatorFrame)})},
      {"start marker without end marker",
       join({{0xA2, 0xEB, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
              0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14},
             bytes(kActuatorFrame)})},
      {"lone first marker byte", join({{0xA2, 0xA2}, bytes(kActuatorFrame), {0x00}})},
      {"frame then half a frame",
       join({bytes(kActuatorFrame), {kManualFrame.begin(), kManualFrame.begin() + 10}})},
  };
  for (const Case& c : cases) {
    CommandFrameReassembler reassembler;
    const auto result = reassembler.feed(c.stream.data(), c.stream.size());
    ASSERT_TRUE(result.found) << c.what;
    EXPECT_EQ(result.newest, kActuatorFrame) << c.what;
    EXPECT_EQ(result.frames, 1u) << c.what;
    EXPECT_EQ(result.bad_crc, 0u) << c.what;
  }
}

TEST(CommandFrameReassembler, StartMarkerSplitAcrossReadsIsKept) {
  CommandFrameReassembler reassembler;
  const std::vector<uint8_t> first = {0x00, 0x00, 0xA2};
  // The zeros are dropped, but the last byte, 0xA2, could open a frame, so it alone is held.
  EXPECT_FALSE(reassembler.feed(first.data(), first.size()).found);
  EXPECT_EQ(reassembler.heldBytes(), 1u);
  // The next read starts at the frame's second byte.
  const auto result = reassembler.feed(kActuatorFrame.data() + 1, kCommandFrameSize - 1);
  ASSERT_TRUE(result.found);
  EXPECT_EQ(result.newest, kActuatorFrame);
}

TEST(CommandFrameReassembler, HoldsAtMostOnePartialFrameWhateverItIsFed) {
  CommandFrameReassembler reassembler;
  std::vector<uint8_t> junk(1 << 20);
  // A 1 MiB run of A2 EB EB repeated, so marker bytes are everywhere.
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = (i % 3 == 0) ? 0xA2 : 0xEB;
  reassembler.feed(junk.data(), junk.size());
  EXPECT_LE(reassembler.heldBytes(), CommandFrameReassembler::kMaxHeldBytes);

  // A frame right after the held junk is still found.
  const auto result = reassembler.feed(kManualFrame.data(), kManualFrame.size());
  ASSERT_TRUE(result.found);
  EXPECT_EQ(result.newest, kManualFrame);
}

TEST(CommandFrameReassembler, DecodedFieldsAndPrintedLines) {
  const AUVCmd command = decodeAUVCmd(kManualFrame);
  // Two-byte fields are read low byte first: the printed header bytes 162 and 235 give 0xEBA2, and
  // yaw bytes 140 and 10 give 140 + 10 × 256 = 2700.
  EXPECT_EQ(command.header, 0xEBA2);
  EXPECT_EQ(command.mode, 2);
  EXPECT_EQ(command.thrust, 0x9E);
  EXPECT_EQ(command.yaw, 2700);
  EXPECT_EQ(command.crc, 0x31);
  EXPECT_EQ(command.footer, 0xEE2A);
  EXPECT_EQ(formatCommandFrame(kManualFrame),
            "header: 162, 235\n"
            "count: 16\n"
            "size: 21\n"
            "drive_mode: 2\n"
            "thrust: 158\n"
            "yaw: 140, 10\n"
            "depth: 0, 0\n"
            "helm_top_angle: 0\n"
            "helm_bottom_angle: 0\n"
            "helm_left_angle: 0\n"
            "helm_right_angle: 0\n"
            "light_enable: 0\n"
            "dvl_enable: 0\n"
            "throwing_load_enable: 0\n"
            "crc: 49\n"
            "footer: 42, 238\n");
}

// Every byte of the frame different: each field is taken from its own offset with its own
// width, and the count prints its low byte only.
TEST(CommandFrameReassembler, EveryFieldComesFromItsOwnBytes) {
  CommandFrameBytes frame{};
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i + 1);
  const AUVCmd command = decodeAUVCmd(frame);
  // Bytes 1 and 2 give 0x0201, again low byte first.
  EXPECT_EQ(command.header, 0x0201);
  EXPECT_EQ(command.count, 0x0403);
  EXPECT_EQ(command.size, 5);
  EXPECT_EQ(command.mode, 6);
  EXPECT_EQ(command.thrust, 7);
  EXPECT_EQ(command.yaw, 0x0908);
  EXPECT_EQ(command.depth, 0x0B0A);
  EXPECT_EQ(command.helm_top_angle, 12);
  EXPECT_EQ(command.helm_bottom_angle, 13);
  EXPECT_EQ(command.helm_left_angle, 14);
  EXPECT_EQ(command.helm_right_angle, 15);
  EXPECT_EQ(command.light_enable, 16);
  EXPECT_EQ(command.dvl_enable, 17);
  EXPECT_EQ(command.throwing_load_enable, 18);
  EXPECT_EQ(command.crc, 19);
  EXPECT_EQ(command.footer, 0x1514);
  EXPECT_EQ(formatCommandFrame(frame),
            "header: 1, 2\n"
            "count: 3\n"
            "size: 5\n"
            "drive_mode: 6\n"
            "thrust: 7\n"
            "yaw: 8, 9\n"
            "depth: 10, 11\n"
            "helm_top_angle: 12\n"
            "helm_bottom_angle: 13\n"
            "helm_left_angle: 14\n"
            "helm_right_angle: 15\n"
            "light_enable: 16\n"
            "dvl_enable: 17\n"
            "throwing_load_enable: 18\n"
            "crc: 19\n"
            "footer: 20, 21\n");
}

}  // namespace
}  // namespace benchboard
