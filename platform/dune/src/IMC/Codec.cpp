/*
 * Encodes and decodes the variable-length IMC field kinds (texts, raw data and nested messages)
 * and bounds every field read. Texts and raw data share a u16 length prefix, and each kind has
 * size, write, read and oversize functions. Oversize must hold false before write, because write
 * stores only the low 16 bits of the length while copying every byte. Nested messages are built by
 * Factory from their identifier and read through the same FieldReader one level deeper, with the
 * reader's error context restored afterwards.
 */
#include "dune/IMC/Codec.h"

#include <memory>

#include "dune/IMC/Factory.h"
#include "dune/IMC/Nested.h"

namespace DUNE {
namespace IMC {

// Hands out the next `count` payload bytes and advances past them. Once the reader has failed,
// every later take fails too. An overrun records PayloadOverrun and leaves the position where it
// was.
bool FieldReader::take(size_t count, const uint8_t** bytes) {
  if (!ok()) return false;
  if (count > m_left) {
    fail(DecodeError::PayloadOverrun, "payload overrun in " + context() + ": needs " +
                                          std::to_string(count) + " bytes, " +
                                          std::to_string(m_left) + " left");
    return false;
  }
  *bytes = m_data;
  m_data += count;
  m_left -= count;
  return true;
}

namespace Codec {
namespace {

// Texts and raw data share one form: a u16 length, then the bytes.
template <typename Bytes>
uint8_t* writeBytes(uint8_t* out, const Bytes& bytes) {
  out = write(out, static_cast<uint16_t>(bytes.size()));
  // An empty field is just its two length bytes.
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

template <typename Bytes>
void readBytes(FieldReader& reader, Bytes& bytes) {
  uint16_t length = 0;
  const uint8_t* data = nullptr;
  // On a failed length or too few bytes the reader has failed, and `bytes` keeps its previous
  // contents.
  if (!reader.readNumber(length) || !reader.take(length, &data)) return;
  bytes.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + length);
}

// True for a field longer than a u16 length can announce, with the reason put in *description when
// one is given.
bool bytesOversize(size_t length, const char* kind, const char* message, const char* field,
                   std::string* description) {
  if (length <= c_max_u16) return false;
  if (description)
    *description = std::string(message) + "." + field + " is " + kind + " of " +
                   std::to_string(length) + " bytes (at most " + std::to_string(c_max_u16) + ")";
  return true;
}

// Names an identifier for error texts as "abbrev (id)", with "message" in place of a name the
// factory does not know.
std::string describeId(uint16_t id) {
  const char* name = Factory::getAbbrevFromId(id);
  return std::string(name ? name : "message") + " (" + std::to_string(id) + ")";
}

}  // namespace

// Length prefix plus bytes: "abc" needs 2 + 3 = 5.
size_t size(const std::string& text) {
  return 2 + text.size();
}
uint8_t* write(uint8_t* out, const std::string& text) {
  return writeBytes(out, text);
}
void read(FieldReader& reader, std::string& text) {
  readBytes(reader, text);
}
bool oversize(const std::string& text, const char* message, const char* field,
              std::string* description) {
  return bytesOversize(text.size(), "a text", message, field, description);
}

size_t size(const RawData& data) {
  return 2 + data.size();
}
uint8_t* write(uint8_t* out, const RawData& data) {
  return writeBytes(out, data);
}
void read(FieldReader& reader, RawData& data) {
  readBytes(reader, data);
}
bool oversize(const RawData& data, const char* message, const char* field,
              std::string* description) {
  return bytesOversize(data.size(), "raw data", message, field, description);
}

// c_null_id stands for no message and is accepted only when `allow_null`, leaving *out empty. A
// `required_id` other than c_null_id rejects any other known identifier. *out is set only after
// every nested field has decoded.
bool readNested(FieldReader& reader, uint16_t required_id, bool allow_null,
                std::unique_ptr<Message>* out) {
  out->reset();
  const std::string where = reader.context();
  uint16_t id = 0;
  if (!reader.readNumber(id)) return false;
  if (id == c_null_id) {
    if (allow_null) return true;
    reader.fail(DecodeError::Malformed, where + " holds an empty entry");
    return false;
  }
  std::unique_ptr<Message> nested(Factory::produce(id));
  if (!nested) {
    reader.fail(DecodeError::UnknownId,
                "unknown message identifier " + std::to_string(id) + " nested in " + where);
    return false;
  }
  // This check comes after Factory::produce, so an identifier the factory does not know reports
  // UnknownId even when a specific one is required.
  if (required_id != c_null_id && id != required_id) {
    reader.fail(DecodeError::Malformed, where + " holds " + describeId(id) + " where " +
                                            describeId(required_id) + " belongs");
    return false;
  }
  // reader.depth counts the levels entered through here; past c_max_nesting the input is refused
  // instead of read.
  if (reader.depth >= c_max_nesting) {
    reader.fail(DecodeError::Malformed,
                where + ": messages nested more than " + std::to_string(c_max_nesting) + " deep");
    return false;
  }
  const char* message = reader.contextMessage();
  const char* field = reader.contextField();
  ++reader.depth;
  const bool ok = nested->deserializeFields(reader);
  --reader.depth;
  // The outer context is restored whether or not the nested read succeeded, so later reads and
  // errors name the enclosing message and field.
  reader.setContext(message, field);
  if (!ok) return false;
  *out = std::move(nested);
  return true;
}

// Takes the nested message's own oversize report and appends where it sits, as "..., nested in
// Outer.field".
bool nestedOversize(const Message& nested, const char* message, const char* field,
                    std::string* description) {
  std::string inner;
  if (!nested.findOversizeField(&inner)) return false;
  if (description) *description = inner + ", nested in " + message + "." + field;
  return true;
}

}  // namespace Codec
}  // namespace IMC
}  // namespace DUNE
