/*
 * Encodes and decodes protocol frames. Each frame is a 4-byte little-endian length, which counts
 * the kind byte and the fields, followed by the kind byte and the fields. Integers are
 * little-endian, doubles are raw IEEE bits, and text is a u32 length followed by the bytes. The
 * Append functions write whole frames into an output string. FrameReader splits buffered input
 * into frame bodies, and DecodeFrame parses each body through Cursor.
 */
#include "moos/Wire.h"

#include <cmath>
#include <cstring>

namespace MOOS {
namespace Wire {
namespace {

void PutU32(std::string& out, uint32_t value) {
  char bytes[4];
  // Lowest byte first: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  out.append(bytes, 4);
}

void PutU64(std::string& out, uint64_t value) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  out.append(bytes, 8);
}

void PutDouble(std::string& out, double value) {
  uint64_t bits = 0;
  // Copying the bits keeps NaN and infinity exactly, with no aliasing problem.
  std::memcpy(&bits, &value, sizeof(bits));
  PutU64(out, bits);
}

void PutText(std::string& out, const std::string& text) {
  PutU32(out, static_cast<uint32_t>(text.size()));
  out.append(text);
}

// Reserves the length prefix and the kind byte; FinishFrame fills in the length.
size_t BeginFrame(std::string& out, Kind kind) {
  size_t start = out.size();
  // A zero placeholder that FinishFrame overwrites.
  PutU32(out, 0);
  out.push_back(static_cast<char>(kind));
  return start;
}

void FinishFrame(std::string& out, size_t start) {
  // The length excludes the 4-byte prefix but includes the kind byte, so a Welcome frame is 5
  // bytes with length 1.
  uint32_t length = static_cast<uint32_t>(out.size() - start - 4);
  for (int i = 0; i < 4; ++i) out[start + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
}

uint32_t GetU32(const char* bytes) {
  uint32_t value = 0;
  // Reads from byte 3 down, so byte 0 ends up as the lowest.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[i]);
  return value;
}

// Reads fields from a frame body, remembering the first shortfall.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : m_Bytes(bytes) {}

  bool U8(uint8_t& out) {
    if (!Has(1)) return false;
    out = static_cast<uint8_t>(m_Bytes[m_Pos++]);
    return true;
  }
  bool U32(uint32_t& out) {
    if (!Has(4)) return false;
    out = GetU32(m_Bytes.data() + m_Pos);
    m_Pos += 4;
    return true;
  }
  bool U64(uint64_t& out) {
    uint32_t low = 0, high = 0;
    if (!U32(low) || !U32(high)) return false;
    out = (static_cast<uint64_t>(high) << 32) | low;
    return true;
  }
  bool Double(double& out) {
    uint64_t bits = 0;
    if (!U64(bits)) return false;
    std::memcpy(&out, &bits, sizeof(out));
    return true;
  }
  bool Text(std::string& out) {
    uint32_t length = 0;
    // The claimed length is checked against the remaining bytes before anything is copied, so an
    // oversized length just fails.
    if (!U32(length) || !Has(length)) return false;
    out.assign(m_Bytes.data() + m_Pos, length);
    m_Pos += length;
    return true;
  }
  bool AtEnd() const { return m_Pos == m_Bytes.size(); }

 private:
  // m_Pos never passes the end, because every advance follows a Has check, so this subtraction
  // cannot wrap.
  bool Has(size_t count) const { return m_Bytes.size() - m_Pos >= count; }

  std::string_view m_Bytes;
  size_t m_Pos = 0;
};

bool DecodeMessage(Cursor& cursor, CMOOSMsg& msg) {
  uint8_t type = 0;
  double time = 0;
  std::string key, text, source, community;
  double number = 0;
  // The field order is type byte, time, key, value, source, community, matching AppendMessage.
  if (!cursor.U8(type) || !cursor.Double(time) || !cursor.Text(key)) return false;
  if (!std::isfinite(time) || key.empty()) return false;
  switch (type) {
    case MOOS_DOUBLE:
      if (!cursor.Double(number)) return false;
      msg = CMOOSMsg(key, number, time);
      break;
    case MOOS_STRING:
      if (!cursor.Text(text)) return false;
      msg = CMOOSMsg(key, text, time);
      break;
    case MOOS_BINARY_STRING:
      if (!cursor.Text(text)) return false;
      msg = CMOOSMsg::Binary(key, text, time);
      break;
    // Any unknown type byte fails the frame.
    default:
      return false;
  }
  if (!cursor.Text(source) || !cursor.Text(community)) return false;
  msg.SetSource(source);
  msg.SetCommunity(community);
  return true;
}

}  // namespace

void AppendHello(std::string& out, const std::string& name) {
  size_t start = BeginFrame(out, Kind::kHello);
  PutU32(out, kProtocolVersion);
  PutText(out, name);
  FinishFrame(out, start);
}

void AppendWelcome(std::string& out) {
  FinishFrame(out, BeginFrame(out, Kind::kWelcome));
}

void AppendRefuse(std::string& out, const std::string& reason) {
  size_t start = BeginFrame(out, Kind::kRefuse);
  PutText(out, reason);
  FinishFrame(out, start);
}

void AppendSubscribe(std::string& out, const std::string& variable) {
  size_t start = BeginFrame(out, Kind::kSubscribe);
  PutText(out, variable);
  FinishFrame(out, start);
}

void AppendMessage(std::string& out, Kind kind, const CMOOSMsg& msg) {
  size_t start = BeginFrame(out, kind);
  // A double value takes 8 bytes; both string kinds are written as text.
  out.push_back(msg.GetType());
  PutDouble(out, msg.GetTime());
  PutText(out, msg.GetKey());
  if (msg.IsDouble()) {
    PutDouble(out, msg.GetDouble());
  } else {
    PutText(out, msg.GetString());
  }
  PutText(out, msg.GetSource());
  PutText(out, msg.GetCommunity());
  FinishFrame(out, start);
}

void AppendSequence(std::string& out, Kind kind, uint64_t sequence) {
  size_t start = BeginFrame(out, kind);
  PutU64(out, sequence);
  FinishFrame(out, start);
}

size_t MessageFrameBytes(const CMOOSMsg& msg) {
  // For key "X", a double value, an empty source and community "c": 4+1+1+8+(4+1)+8+(4+0)+(4+1) =
  // 36, the whole frame including its prefix.
  size_t value = msg.IsDouble() ? 8 : 4 + msg.GetString().size();
  return 4 + 1 + 1 + 8 + 4 + msg.GetKey().size() + value + 4 + msg.GetSource().size() + 4 +
         msg.GetCommunity().size();
}

bool DecodeFrame(std::string_view body, Frame& frame) {
  Cursor cursor(body);
  uint8_t kind = 0;
  if (!cursor.U8(kind)) return false;
  // A kind value outside the enum matches no case, so ok stays false.
  frame.kind = static_cast<Kind>(kind);
  bool ok = false;
  switch (frame.kind) {
    case Kind::kHello:
      ok = cursor.U32(frame.version) && cursor.Text(frame.text);
      break;
    case Kind::kWelcome:
      ok = true;
      break;
    case Kind::kRefuse:
      ok = cursor.Text(frame.text);
      break;
    case Kind::kSubscribe:
      ok = cursor.Text(frame.text) && !frame.text.empty();
      break;
    case Kind::kPost:
    case Kind::kMail:
      ok = DecodeMessage(cursor, frame.msg);
      break;
    case Kind::kFlush:
    case Kind::kAck:
      ok = cursor.U64(frame.sequence);
      break;
  }
  // Trailing bytes after the last field reject the frame.
  return ok && cursor.AtEnd();
}

bool IsValidClientName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Blanks, control bytes, DEL, ',' and '=' are refused. Bytes 0x80 and above are accepted.
    if (byte <= ' ' || byte == 0x7F || c == ',' || c == '=') return false;
  }
  return true;
}

bool IsServerName(const std::string& name) {
  // A prefix match, so any name beginning with kServerName counts.
  return name.compare(0, kServerName.size(), kServerName) == 0;
}

void FrameReader::Append(const char* data, size_t size) {
  // A fully consumed buffer is reset. Otherwise it is compacted only when over 1 MiB has been
  // consumed and that is more than half the buffer, which keeps the erase cost proportional to the
  // data read.
  if (m_Offset > 0 && m_Offset == m_Buffer.size()) {
    m_Buffer.clear();
    m_Offset = 0;
  } else if (m_Offset > (1u << 20) && m_Offset * 2 > m_Buffer.size()) {
    m_Buffer.erase(0, m_Offset);
    m_Offset = 0;
  }
  m_Buffer.append(data, size);
}

// body points into m_Buffer and is valid only until the next Append, which may clear or shift the
// buffer.
FrameReader::Result FrameReader::Next(std::string_view& body) {
  size_t available = m_Buffer.size() - m_Offset;
  if (available < 4) return Result::kNeedMore;
  uint32_t length = GetU32(m_Buffer.data() + m_Offset);
  // Every frame needs at least its kind byte, so a length of 0 is bad, as is one over m_MaxFrame.
  if (length == 0 || length > m_MaxFrame) return Result::kBad;
  // A partial frame leaves m_Offset unchanged, so the next call reads the prefix again.
  if (available - 4 < length) return Result::kNeedMore;
  body = std::string_view(m_Buffer.data() + m_Offset + 4, length);
  m_Offset += 4 + length;
  return Result::kFrame;
}

}  // namespace Wire
}  // namespace MOOS
