// The stream parser: packets fed byte by byte or in blocks, split across reads, mixed with
// garbage, false syncs, corrupted and unknown packets; its bounds and its reset.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ImcSamples.h"
#include "dune/DUNE.h"

using imctest::bytesOf;
using imctest::frame;
using imctest::putU16;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

IMC::RemoteActions remoteActions(const std::string& actions) {
  IMC::RemoteActions message;
  message.actions = actions;
  message.setTimeStamp(100.25);
  return message;
}

IMC::PlanDB bigPlan(size_t info_size) {
  IMC::PlanDB plan;
  plan.op = IMC::PlanDB::DBOP_SET;
  plan.plan_id = "BHV_Waypoint";
  plan.info.assign(info_size, '{');
  for (size_t i = 0; i < info_size; ++i) plan.info[i] = char('a' + i % 26);
  return plan;
}

// Feeds `stream` in reads of `read_size` bytes.
std::vector<std::unique_ptr<IMC::Message>> feed(IMC::Parser& parser, const Bytes& stream,
                                                size_t read_size) {
  std::vector<std::unique_ptr<IMC::Message>> messages;
  for (size_t at = 0; at < stream.size(); at += read_size)
    parser.parse(stream.data() + at, std::min(read_size, stream.size() - at), messages);
  return messages;
}

std::string describe(const std::vector<std::unique_ptr<IMC::Message>>& messages) {
  std::string text;
  for (const auto& message : messages) {
    if (!text.empty()) text += " ";
    text += message->getName();
    if (message->getId() == IMC::RemoteActions::c_id)
      text += "(" + static_cast<const IMC::RemoteActions&>(*message).actions + ")";
  }
  return text;
}

// A RemoteActions packet whose text length runs past its payload, with a correct checksum.
Bytes truncatedTextPacket() {
  Bytes packet = bytesOf(remoteActions("abc"));
  packet[20] = 9;  // length 9, only 3 text bytes follow
  imctest::refreshChecksum(packet);
  return packet;
}

// A RemoteActions packet whose text ends before its payload does, with a correct checksum.
Bytes overlongPayloadPacket(const Bytes& tail) {
  Bytes payload = imctest::textField("abc");
  payload.insert(payload.end(), tail.begin(), tail.end());
  return frame(IMC::RemoteActions::c_id, payload);
}

// A MsgList nesting a message of an unknown id, with a correct checksum.
Bytes unknownNestedPacket() {
  Bytes payload;
  putU16(payload, 1);
  putU16(payload, 4321);
  payload.insert(payload.end(), {1, 2, 3, 4});
  return frame(IMC::MsgList::c_id, payload);
}

}  // namespace

TEST(ImcParser, StreamTable) {
  const Bytes a = bytesOf(remoteActions("first"));
  const Bytes b = bytesOf(remoteActions("second"));
  Bytes corrupted = a;
  corrupted[24] ^= 0x20;
  const IMC::PlanDB plan = bigPlan(5000);
  const Bytes big = bytesOf(plan);
  ASSERT_GT(big.size(), 2048u);
  // Big-endian sender: the golden EntityParameters packet with every field swapped.
  const Bytes swapped = {0xFE, 0x54, 0x03, 0x22, 0x00, 0x19, 0x3F, 0xF8, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x14, 0x3E, 0x00, 0x00, 0xFF, 0x00, 0x07, 'B',  'a',
                         't',  't',  'e',  'r',  'y',  0x00, 0x01, 0x03, 0x21, 0x00, 0x04, 'T',
                         'e',  'm',  'p',  0x00, 0x04, '2',  '5',  '.',  '5',  0xBB, 0x62};

  struct Case {
    const char* name;
    Bytes stream;
    std::string expected;
    uint64_t unknown;
    uint64_t invalid;
  };
  const Case cases[] = {
      {"one packet", a, "RemoteActions(first)", 0, 0},
      {"two packets in one go", concat({a, b}), "RemoteActions(first) RemoteActions(second)", 0, 0},
      {"packet larger than a read", concat({big, a}), "PlanDB RemoteActions(first)", 0, 0},
      {"garbage with a false sync whose size runs far past the stream",
       concat({{0x01, 0x54, 0xFE, 0x02, 0x03}, a}), "RemoteActions(first)", 0, 0},
      {"garbage with a byte-swapped false sync", concat({{0x11, 0xFE, 0x54, 0xFF, 0xFF, 0xFF}, a}),
       "RemoteActions(first)", 0, 0},
      {"false sync whose short size ends inside the valid packet",
       concat({{0x54, 0xFE, 0x00, 0x00, 0x04, 0x00}, a, b}),
       "RemoteActions(first) RemoteActions(second)", 0, 0},
      {"garbage without sync between packets", concat({a, {0x00, 0x54, 0x13, 0xFE}, b}),
       "RemoteActions(first) RemoteActions(second)", 0, 0},
      {"corrupted checksum then a valid packet", concat({corrupted, b}), "RemoteActions(second)", 0,
       0},
      {"truncated text length", concat({truncatedTextPacket(), b}), "RemoteActions(second)", 0, 1},
      {"unknown id between two valid packets", concat({a, frame(999, {9, 9, 9, 9}), b}),
       "RemoteActions(first) RemoteActions(second)", 1, 0},
      {"nested unknown id between two valid packets", concat({a, unknownNestedPacket(), b}),
       "RemoteActions(first) RemoteActions(second)", 1, 0},
      {"byte-swapped packet", concat({swapped, a}), "EntityParameters RemoteActions(first)", 0, 0},
  };
  for (const Case& c : cases) {
    for (size_t read_size : {size_t(1), size_t(7), size_t(2048), size_t(100000)}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(read_size));
      IMC::Parser parser;
      const auto messages = feed(parser, c.stream, read_size);
      EXPECT_EQ(describe(messages), c.expected);
      EXPECT_EQ(parser.getUnknownCount(), c.unknown);
      EXPECT_EQ(parser.getInvalidCount(), c.invalid);
      if (c.expected.rfind("PlanDB", 0) == 0) {
        EXPECT_TRUE(*messages[0] == plan);
      }
    }
  }
}

TEST(ImcParser, FalseSyncDoesNotHoldBackALaterPacket) {
  // A false sync announcing 65535 payload bytes arrives first; the valid packet arrives in a
  // later read and comes out at once, without waiting for 64 KiB more.
  IMC::Parser parser;
  std::vector<std::unique_ptr<IMC::Message>> messages;
  const Bytes garbage = {0x54, 0xFE, 0x96, 0x00, 0xFF, 0xFF, 0x01, 0x02};
  parser.parse(garbage.data(), garbage.size(), messages);
  EXPECT_TRUE(messages.empty());
  const Bytes packet = bytesOf(remoteActions("after"));
  parser.parse(packet.data(), packet.size(), messages);
  EXPECT_EQ(describe(messages), "RemoteActions(after)");
  EXPECT_EQ(parser.getSkippedBytes(), garbage.size());
}

TEST(ImcParser, AFrameThatDoesNotDecodeHidesNoPacketInside) {
  // A checksum that matches on a frame that does not decode may be chance, so the scan goes on
  // inside the frame. Fed whole, the frame is complete when it is checked (in smaller reads the
  // inner packet is complete first and wins before the frame is checked at all).
  const Bytes inner = bytesOf(remoteActions("inner"));
  const Bytes after = bytesOf(remoteActions("after"));
  struct Case {
    const char* name;
    Bytes frame;
    uint64_t unknown;
    uint64_t invalid;
  };
  const Case cases[] = {
      {"unknown id", frame(999, inner), 1, 0},
      {"bytes after the last field", overlongPayloadPacket(inner), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IMC::Parser parser;
    const auto messages = feed(parser, concat({c.frame, after}), 100000);
    EXPECT_EQ(describe(messages), "RemoteActions(inner) RemoteActions(after)");
    EXPECT_EQ(parser.getUnknownCount(), c.unknown);
    EXPECT_EQ(parser.getInvalidCount(), c.invalid);
  }
}

TEST(ImcParser, ChanceChecksumMatchesInASyncFloodSwallowNoPacket) {
  // Every position of a run of "54 FE" announces a 64 KiB packet, and among so many candidates
  // some checksums match by chance; each such frame does not decode and must not hide the
  // valid packet that follows within its span.
  const size_t kPackets = 24;
  Bytes stream;
  for (size_t i = 0; i < kPackets; ++i) {
    for (size_t k = 0; k < 65536 / 2; ++k) stream.insert(stream.end(), {0x54, 0xFE});
    const Bytes packet = bytesOf(remoteActions("p" + std::to_string(i)));
    stream.insert(stream.end(), packet.begin(), packet.end());
  }
  stream.resize(stream.size() + IMC::Packet::c_max_size, 0x00);
  IMC::Parser parser;
  const auto messages = feed(parser, stream, 4096);
  std::string expected;
  for (size_t i = 0; i < kPackets; ++i)
    expected += (i ? " " : "") + std::string("RemoteActions(p") + std::to_string(i) + ")";
  EXPECT_EQ(describe(messages), expected);
  EXPECT_GT(parser.getUnknownCount(), 0u);  // the flood did hold chance matches
}

TEST(ImcParser, SplitPointsDoNotChangeTheResult) {
  std::mt19937 random(7);
  Bytes stream;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    const std::string text = "m" + std::to_string(i);
    const Bytes packet = bytesOf(remoteActions(text));
    stream.insert(stream.end(), packet.begin(), packet.end());
    expected += (expected.empty() ? "" : " ") + std::string("RemoteActions(") + text + ")";
    for (int g = int(random() % 5); g > 0; --g) stream.push_back(uint8_t(random() % 0x50));
  }
  for (int round = 0; round < 50; ++round) {
    IMC::Parser parser;
    std::vector<std::unique_ptr<IMC::Message>> messages;
    for (size_t at = 0; at < stream.size();) {
      const size_t length = std::min<size_t>(1 + random() % 60, stream.size() - at);
      parser.parse(stream.data() + at, length, messages);
      at += length;
    }
    ASSERT_EQ(describe(messages), expected) << "round " << round;
  }
}

TEST(ImcParser, EveryMessageThroughTheParser) {
  const auto originals = imctest::allFilledMessages();
  Bytes stream;
  for (const auto& message : originals) {
    const Bytes packet = bytesOf(*message);
    stream.insert(stream.end(), packet.begin(), packet.end());
  }
  for (size_t read_size : {size_t(1), size_t(13), size_t(4096)}) {
    IMC::Parser parser;
    const auto decoded = feed(parser, stream, read_size);
    ASSERT_EQ(decoded.size(), originals.size());
    for (size_t i = 0; i < decoded.size(); ++i)
      EXPECT_TRUE(*decoded[i] == *originals[i]) << originals[i]->getName();
  }
}

TEST(ImcParser, KeptBytesStayBoundedWhateverArrives) {
  // Random bytes with many syncs and bogus sizes, then a run of sync patterns only, then a
  // valid packet: memory stays bounded and the packet still comes out.
  std::mt19937 random(11);
  Bytes noise(1 << 20);
  for (auto& byte : noise) byte = uint8_t(random());
  for (size_t i = 0; i + 1 < noise.size(); i += 97) {
    noise[i] = 0x54;
    noise[i + 1] = 0xFE;
  }
  Bytes syncs;
  for (int i = 0; i < 200000; ++i) syncs.push_back(i % 2 ? 0xFE : 0x54);

  IMC::Parser parser;
  std::vector<std::unique_ptr<IMC::Message>> messages;
  size_t largest = 0;
  for (const Bytes* part : {&noise, &syncs}) {
    for (size_t at = 0; at < part->size(); at += 1000) {
      parser.parse(part->data() + at, std::min<size_t>(1000, part->size() - at), messages);
      largest = std::max(largest, parser.getBufferedSize());
    }
  }
  EXPECT_LE(largest, 2 * IMC::Packet::c_max_size + 4096);
  const size_t found_in_noise = messages.size();

  const Bytes packet = bytesOf(remoteActions("survivor"));
  parser.parse(packet.data(), packet.size(), messages);
  // Behind so many waiting false syncs the packet may wait for their announced sizes to pass.
  const Bytes filler(IMC::Packet::c_max_size * 2, 0x00);
  parser.parse(filler.data(), filler.size(), messages);
  ASSERT_GE(messages.size(), found_in_noise + 1);
  bool survived = false;
  for (const auto& message : messages)
    if (message->getId() == IMC::RemoteActions::c_id &&
        static_cast<const IMC::RemoteActions&>(*message).actions == "survivor")
      survived = true;
  EXPECT_TRUE(survived);
  EXPECT_LE(parser.getBufferedSize(), 2 * IMC::Packet::c_max_size + 4096);
}

TEST(ImcParser, ResetForgetsThePartialPacket) {
  const Bytes packet = bytesOf(remoteActions("shared"));
  const size_t half = packet.size() / 2;
  IMC::Parser parser;
  std::vector<std::unique_ptr<IMC::Message>> messages;
  parser.parse(packet.data(), half, messages);
  ASSERT_TRUE(messages.empty());

  parser.reset();
  parser.parse(packet.data() + half, packet.size() - half, messages);
  EXPECT_TRUE(messages.empty());  // half a packet alone is garbage
  EXPECT_GE(parser.getSkippedBytes() + parser.getBufferedSize(), packet.size() - half);
}

TEST(ImcParser, OneByteReleasingTwoPacketsReturnsBothInStreamOrder) {
  // More false syncs than may wait at once stall the scan; the byte that frees it releases two
  // complete packets, which that one read hands out together, in stream order.
  Bytes syncs;
  for (size_t i = 0; i < IMC::Parser::c_max_waiting + 40; ++i) syncs.push_back(i % 2 ? 0xFE : 0x54);
  const Bytes stream = concat(
      {syncs, bytesOf(remoteActions("one")), bytesOf(remoteActions("two")), Bytes(70000, 0x00)});
  IMC::Parser parser;
  std::vector<std::unique_ptr<IMC::Message>> messages;
  std::vector<size_t> positions;
  for (size_t at = 0; at < stream.size(); ++at) {
    const size_t before = messages.size();
    parser.parse(&stream[at], 1, messages);
    for (size_t i = before; i < messages.size(); ++i) positions.push_back(at);
  }
  EXPECT_EQ(describe(messages), "RemoteActions(one) RemoteActions(two)");
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[1], positions[0]);
}
