// The frame format between bus clients and the MOOSDB.
#include <gtest/gtest.h>

#include <cmath>

#include "moos/Wire.h"

namespace {

using MOOS::Wire::DecodeFrame;
using MOOS::Wire::Frame;
using MOOS::Wire::FrameReader;
using MOOS::Wire::Kind;

// Encodes value as four bytes with the lowest byte first, the same layout as a frame's length
// prefix. For example, 5 becomes 05 00 00 00.
std::string U32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// The body of the one frame in `bytes` (after its length prefix).
std::string_view Body(const std::string& bytes) {
  // A frame needs at least the 4-byte prefix plus one kind byte.
  EXPECT_GE(bytes.size(), 5u);
  // The prefix counts the body only, not itself. For example, a 9-byte frame must start with
  // U32(5).
  EXPECT_EQ(bytes.substr(0, 4), U32(static_cast<uint32_t>(bytes.size() - 4)));
  return std::string_view(bytes).substr(4);
}

TEST(Wire, MessagesSurviveTheRoundTrip) {
  // A negative fraction and a large time with microseconds check that doubles come back bit-exact,
  // which the EXPECT_EQ checks below require.
  CMOOSMsg number("NAV_DEPTH", -12.25, 1734200000.123456);
  CMOOSMsg text("uMission_task_fb", "{\n\t\"state\" : 1\n}", 5.5);
  // An embedded NUL and a 0xff byte check that binary values are framed by length, not by a
  // terminator.
  CMOOSMsg bytes = CMOOSMsg::Binary("BLOB", std::string("\0\xff\x01", 3), 7);
  CMOOSMsg empty_text("EMPTY", "", 1);
  for (CMOOSMsg msg : {number, text, bytes, empty_text}) {
    msg.SetSource("pSource");
    msg.SetCommunity("auv");
    for (Kind kind : {Kind::kPost, Kind::kMail}) {
      std::string frame;
      MOOS::Wire::AppendMessage(frame, kind, msg);
      // MessageFrameBytes must predict the encoded size exactly, prefix included.
      EXPECT_EQ(frame.size(), MOOS::Wire::MessageFrameBytes(msg));
      Frame decoded;
      ASSERT_TRUE(DecodeFrame(Body(frame), decoded)) << msg.GetKey();
      EXPECT_EQ(decoded.kind, kind);
      EXPECT_EQ(decoded.msg.GetType(), msg.GetType());
      EXPECT_EQ(decoded.msg.GetKey(), msg.GetKey());
      EXPECT_EQ(decoded.msg.GetTime(), msg.GetTime());
      EXPECT_EQ(decoded.msg.GetDouble(), msg.GetDouble());
      EXPECT_EQ(decoded.msg.GetString(), msg.GetString());
      EXPECT_EQ(decoded.msg.GetSource(), "pSource");
      EXPECT_EQ(decoded.msg.GetCommunity(), "auv");
    }
  }
}

TEST(Wire, ControlFramesSurviveTheRoundTrip) {
  std::string hello, welcome, refuse, subscribe, flush, ack;
  MOOS::Wire::AppendHello(hello, "pHullLink");
  MOOS::Wire::AppendWelcome(welcome);
  MOOS::Wire::AppendRefuse(refuse, "taken");
  MOOS::Wire::AppendSubscribe(subscribe, "DB_CLIENTS");
  MOOS::Wire::AppendSequence(flush, Kind::kFlush, 0x0102030405060708ull);
  MOOS::Wire::AppendSequence(ack, Kind::kAck, 7);
  Frame frame;
  ASSERT_TRUE(DecodeFrame(Body(hello), frame));
  EXPECT_EQ(frame.kind, Kind::kHello);
  EXPECT_EQ(frame.version, MOOS::Wire::kProtocolVersion);
  EXPECT_EQ(frame.text, "pHullLink");
  ASSERT_TRUE(DecodeFrame(Body(welcome), frame));
  EXPECT_EQ(frame.kind, Kind::kWelcome);
  ASSERT_TRUE(DecodeFrame(Body(refuse), frame));
  EXPECT_EQ(frame.text, "taken");
  ASSERT_TRUE(DecodeFrame(Body(subscribe), frame));
  EXPECT_EQ(frame.kind, Kind::kSubscribe);
  EXPECT_EQ(frame.text, "DB_CLIENTS");
  ASSERT_TRUE(DecodeFrame(Body(flush), frame));
  EXPECT_EQ(frame.sequence, 0x0102030405060708ull);
  // substr(5) skips the 4-byte prefix and the kind byte. The remaining 8 bytes hold the sequence,
  // lowest byte first.
  EXPECT_EQ(flush.substr(5), std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));  // little-endian
  ASSERT_TRUE(DecodeFrame(Body(ack), frame));
  EXPECT_EQ(frame.kind, Kind::kAck);
  EXPECT_EQ(frame.sequence, 7u);
}

TEST(Wire, MalformedBodiesAreRejected) {
  std::string post;
  MOOS::Wire::AppendMessage(post, Kind::kPost, CMOOSMsg("K", 1.0, 2.0));
  std::string post_body(Body(post));
  std::string nan_time = post_body;
  double nan = std::nan("");
  // Bytes 2 to 9 of the body are overwritten with a NaN. The test places the time right after the
  // kind byte and the value-type byte.
  nan_time.replace(2, 8, reinterpret_cast<const char*>(&nan), 8);
  std::string bad_type = post_body;
  // Byte 1 is the value-type byte; 'Q' is not an accepted type.
  bad_type[1] = 'Q';
  std::string empty_key;
  // A message with an empty key still encodes, but decoding it must fail (the "empty key" row).
  MOOS::Wire::AppendMessage(empty_key, Kind::kPost, CMOOSMsg("", 1.0, 2.0));
  struct Row {
    const char* what;
    std::string body;
  } rows[] = {
      {"empty", ""},
      {"unknown kind", "Z"},
      {"welcome with a payload", "Wx"},
      {"subscribe without text", "S"},
      {"subscribe to nothing", "S" + U32(0)},
      {"text longer than the frame", "S" + U32(100) + "abc"},
      {"huge text length", "R" + U32(0xFFFFFFFFu)},
      {"trailing bytes", post_body + "x"},
      {"cut short", post_body.substr(0, post_body.size() - 1)},
      {"time not finite", nan_time},
      {"bad value type", bad_type},
      {"empty key", std::string(Body(empty_key))},
      {"short sequence", "F" + U32(1)},
      {"hello without a name", "H" + U32(1)},
  };
  // Every row must be refused. The row's what text names the failing case in the output.
  for (const Row& row : rows) {
    Frame frame;
    EXPECT_FALSE(DecodeFrame(row.body, frame)) << row.what;
  }
}

TEST(Wire, ReaderSplitsAStreamFedInAnyPieces) {
  std::string stream;
  for (int i = 0; i < 5; ++i)
    MOOS::Wire::AppendMessage(stream, Kind::kMail, CMOOSMsg("V" + std::to_string(i), i, i));
  // Pieces of 1, 3 and 7 bytes split prefixes and bodies at every kind of boundary. The
  // whole-stream piece checks several frames arriving at once.
  for (size_t piece : {size_t(1), size_t(3), size_t(7), stream.size()}) {
    FrameReader reader;
    std::vector<std::string> keys;
    for (size_t at = 0; at < stream.size(); at += piece) {
      // std::min trims the last piece when the stream length is not a multiple of piece.
      reader.Append(stream.data() + at, std::min(piece, stream.size() - at));
      std::string_view body;
      // Next can yield several frames from one Append. Each body is decoded before the next
      // Append.
      while (reader.Next(body) == FrameReader::Result::kFrame) {
        Frame frame;
        ASSERT_TRUE(DecodeFrame(body, frame));
        keys.push_back(frame.msg.GetKey());
      }
    }
    EXPECT_EQ(keys, std::vector<std::string>({"V0", "V1", "V2", "V3", "V4"})) << piece;
    // Once the last frame is taken, no bytes may remain buffered.
    EXPECT_EQ(reader.Buffered(), 0u);
  }
}

TEST(Wire, ReaderRejectsLengthsOutOfRange) {
  std::string_view body;
  FrameReader zero;
  zero.Append(U32(0).data(), 4);
  // A zero length is refused, since a body needs at least its kind byte.
  EXPECT_EQ(zero.Next(body), FrameReader::Result::kBad);
  // The constructor argument lowers the limit. The prefix alone exceeds it, so the reader refuses
  // before any body bytes arrive.
  FrameReader greeting(MOOS::Wire::kMaxGreetingBytes);
  std::string over = U32(MOOS::Wire::kMaxGreetingBytes + 1);
  greeting.Append(over.data(), over.size());
  EXPECT_EQ(greeting.Next(body), FrameReader::Result::kBad);  // known before the bytes come
  FrameReader normal;
  std::string huge = U32(MOOS::Wire::kMaxFrameBytes + 1);
  normal.Append(huge.data(), huge.size());
  EXPECT_EQ(normal.Next(body), FrameReader::Result::kBad);
  FrameReader partial;
  partial.Append("\x05\x00", 2);
  // Only half of the 4-byte prefix has arrived, so the reader must wait, not refuse.
  EXPECT_EQ(partial.Next(body), FrameReader::Result::kNeedMore);
}

TEST(Wire, ClientNames) {
  struct Row {
    std::string name;
    bool valid;
  } rows[] = {{"pHullLink", true},
              {"uPokeDB_1234", true},
              {"a", true},
              {"", false},
              {"two words", false},
              {"a,b", false},
              {"a=b", false},
              {"tab\there", false},
              {"nl\n", false},
              {std::string(256, 'x'), true},
              {std::string(257, 'x'), false}};
  // Whitespace, control characters, ',' and '=' are refused. The length limit is inclusive: 256
  // characters pass and 257 do not.
  for (const Row& row : rows)
    EXPECT_EQ(MOOS::Wire::IsValidClientName(row.name), row.valid) << row.name;
}

}  // namespace
