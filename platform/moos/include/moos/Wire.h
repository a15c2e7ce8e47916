// The byte format between bus clients and the MOOSDB. Only CommClient and the MOOSDB use it.
//
// A connection carries frames, each:
//   u32 length   bytes that follow (kind + payload), 1 .. kMaxFrameBytes
//   u8  kind     one of the Kind letters below
//   payload      depends on the kind; nothing may follow it inside the frame
// Integers and doubles are little-endian (doubles as IEEE-754 binary64). A text is
//   u32 byte count, then the bytes.
//
// Payloads:
//   'H' Hello      client -> server  u32 protocol version (kProtocolVersion), text client name
//   'W' Welcome    server -> client  nothing: the name was accepted
//   'R' Refuse     server -> client  text reason; the server closes the connection after it
//   'S' Subscribe  client -> server  text variable name
//   'P' Post       client -> server  message (below)
//   'M' Mail       server -> client  message; the source is the poster's client name
//   'F' Flush      client -> server  u64 sequence number
//   'A' Ack        server -> client  u64 the same sequence number: every earlier frame is done
//
// A message: u8 value type ('D' number, 'S' text, 'B' bytes), f64 time (finite), text key
// (not empty), then f64 value for 'D' or a text value otherwise, text source, text community.
//
// Before its Hello is accepted a client's frames may be at most kMaxGreetingBytes long. A frame
// that breaks any rule ends that connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "moos/MOOSMsg.h"

namespace MOOS {
namespace Wire {

constexpr uint32_t kProtocolVersion = 1;
constexpr uint32_t kMaxFrameBytes = 16u << 20;
constexpr uint32_t kMaxGreetingBytes = 4096;
constexpr size_t kMaxNameBytes = 256;
// The name the server posts under (DB_CLIENTS). No client name may begin with it, so no client
// can pass for the server.
constexpr std::string_view kServerName = "MOOSDB";

enum class Kind : uint8_t {
  kHello = 'H',
  kWelcome = 'W',
  kRefuse = 'R',
  kSubscribe = 'S',
  kPost = 'P',
  kMail = 'M',
  kFlush = 'F',
  kAck = 'A',
};

// Appending whole frames (length prefix included) to an output buffer.
void AppendHello(std::string& out, const std::string& name);
void AppendWelcome(std::string& out);
void AppendRefuse(std::string& out, const std::string& reason);
void AppendSubscribe(std::string& out, const std::string& variable);
// kind is kPost or kMail.
void AppendMessage(std::string& out, Kind kind, const CMOOSMsg& msg);
// kind is kFlush or kAck.
void AppendSequence(std::string& out, Kind kind, uint64_t sequence);

// Bytes a message frame takes on the wire.
size_t MessageFrameBytes(const CMOOSMsg& msg);

// One decoded frame. Which members hold something depends on the kind.
struct Frame {
  Kind kind = Kind::kWelcome;
  uint32_t version = 0;   // kHello
  std::string text;       // kHello name, kRefuse reason, kSubscribe variable
  uint64_t sequence = 0;  // kFlush, kAck
  CMOOSMsg msg;           // kPost, kMail
};

// Decodes the bytes after the length prefix. False when the kind is unknown or the payload is
// malformed (short, overlong, bad type, empty key, time not finite).
bool DecodeFrame(std::string_view body, Frame& frame);

// True when `name` may name a client: 1..kMaxNameBytes printable characters, no blank, "," or
// "=" (client names are joined by "," in DB_CLIENTS and appear in key=value status texts).
bool IsValidClientName(const std::string& name);

// True when `name` begins with kServerName.
bool IsServerName(const std::string& name);

// Splits a byte stream into frame bodies.
class FrameReader {
 public:
  enum class Result { kNeedMore, kFrame, kBad };

  explicit FrameReader(uint32_t max_frame_bytes = kMaxFrameBytes) : m_MaxFrame(max_frame_bytes) {}

  void SetMaxFrameBytes(uint32_t max_frame_bytes) { m_MaxFrame = max_frame_bytes; }
  void Append(const char* data, size_t size);
  // kFrame: `body` views the next frame's bytes (valid until the next Append or Next).
  // kBad: the length prefix is 0 or above the maximum; the stream cannot be resynchronised.
  Result Next(std::string_view& body);
  size_t Buffered() const { return m_Buffer.size() - m_Offset; }

 private:
  std::string m_Buffer;
  size_t m_Offset = 0;
  uint32_t m_MaxFrame;
};

}  // namespace Wire
}  // namespace MOOS
