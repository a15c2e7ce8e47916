// Wire encoding of IMC field values: numbers little-endian, texts and raw data as a u16 length
// followed by the bytes. FieldReader decodes a payload within its bounds and keeps the first
// failure with its text; every read checks the bytes left before it touches them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace DUNE {
namespace IMC {

// IMC names of the field types.
using fp32_t = float;
using fp64_t = double;
using RawData = std::vector<char>;

// Largest length, count or payload a u16 can carry.
constexpr size_t c_max_u16 = 65535;
// Identifier written for an absent inline message.
constexpr uint16_t c_null_id = 65535;
// Deepest nesting of inline messages and message lists accepted when decoding.
constexpr int c_max_nesting = 16;

// Why a packet did not decode.
enum class DecodeError {
  None,
  TooShort,        // fewer bytes than the header or the announced payload needs
  BadSync,         // first two bytes are not the synchronisation number
  BadChecksum,     // CRC-16 does not match
  UnknownId,       // message identifier (of the packet or a nested message) not known
  PayloadOverrun,  // a length or count runs past the end of the payload
  Malformed        // bytes left after the last field, wrong nested type, nesting too deep
};

class FieldReader {
 public:
  // `big_endian`: the packet came from a big-endian sender (byte-swapped sync).
  FieldReader(const uint8_t* data, size_t length, bool big_endian)
      : m_data(data), m_left(length), m_big_endian(big_endian) {}

  bool ok() const { return m_error == DecodeError::None; }
  DecodeError error() const { return m_error; }
  const std::string& errorText() const { return m_error_text; }
  size_t remaining() const { return m_left; }

  // Names the field being read, for error texts ("PlanDB.info").
  void setContext(const char* message, const char* field) {
    m_message = message;
    m_field = field;
  }
  std::string context() const { return std::string(m_message) + "." + m_field; }
  const char* contextMessage() const { return m_message; }
  const char* contextField() const { return m_field; }

  // Records the first failure only.
  void fail(DecodeError error, const std::string& text) {
    if (m_error != DecodeError::None) return;
    m_error = error;
    m_error_text = text;
  }

  // Hands out the next `count` bytes; false (payload overrun) when fewer are left.
  bool take(size_t count, const uint8_t** bytes);

  template <typename T>
  bool readNumber(T& value) {
    static_assert(std::is_arithmetic<T>::value, "numbers only");
    const uint8_t* bytes = nullptr;
    if (!take(sizeof(T), &bytes)) return false;
    using Bits = std::conditional_t<
        sizeof(T) == 1, uint8_t,
        std::conditional_t<sizeof(T) == 2, uint16_t,
                           std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    Bits bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
      const size_t shift = m_big_endian ? 8 * (sizeof(T) - 1 - i) : 8 * i;
      bits = static_cast<Bits>(bits | static_cast<Bits>(static_cast<Bits>(bytes[i]) << shift));
    }
    std::memcpy(&value, &bits, sizeof(T));
    return true;
  }

  // Nesting level of the message being read (0: the packet's own message).
  int depth = 0;

 private:
  const uint8_t* m_data;
  size_t m_left;
  bool m_big_endian;
  const char* m_message = "";
  const char* m_field = "";
  DecodeError m_error = DecodeError::None;
  std::string m_error_text;
};

// Encoding of each field type: size (bytes on the wire), write (returns the byte after),
// read (into the value; failures go to the reader), typeName (the IMC type), and oversize
// (true with a description when a length or count cannot be carried by a u16).
namespace Codec {

template <typename T>
using IfNumber = std::enable_if_t<std::is_arithmetic<T>::value, int>;

template <typename T>
constexpr const char* numberTypeName() {
  if (std::is_same<T, int8_t>::value) return "int8_t";
  if (std::is_same<T, uint8_t>::value) return "uint8_t";
  if (std::is_same<T, int16_t>::value) return "int16_t";
  if (std::is_same<T, uint16_t>::value) return "uint16_t";
  if (std::is_same<T, int32_t>::value) return "int32_t";
  if (std::is_same<T, uint32_t>::value) return "uint32_t";
  if (std::is_same<T, int64_t>::value) return "int64_t";
  if (std::is_same<T, float>::value) return "fp32_t";
  if (std::is_same<T, double>::value) return "fp64_t";
  return nullptr;
}

template <typename T, IfNumber<T> = 0>
size_t size(const T&) {
  return sizeof(T);
}

template <typename T, IfNumber<T> = 0>
uint8_t* write(uint8_t* out, const T& value) {
  static_assert(numberTypeName<T>() != nullptr, "not an IMC number type");
  using Bits = std::conditional_t<
      sizeof(T) == 1, uint8_t,
      std::conditional_t<sizeof(T) == 2, uint16_t,
                         std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
  Bits bits;
  std::memcpy(&bits, &value, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
  return out + sizeof(T);
}

template <typename T, IfNumber<T> = 0>
void read(FieldReader& reader, T& value) {
  reader.readNumber(value);
}

template <typename T, IfNumber<T> = 0>
const char* typeName(const T&) {
  return numberTypeName<T>();
}

template <typename T, IfNumber<T> = 0>
const char* elementName(const T&) {
  return nullptr;
}

template <typename T, IfNumber<T> = 0>
bool oversize(const T&, const char*, const char*, std::string*) {
  return false;
}

size_t size(const std::string& text);
uint8_t* write(uint8_t* out, const std::string& text);
void read(FieldReader& reader, std::string& text);
inline const char* typeName(const std::string&) {
  return "plaintext";
}
inline const char* elementName(const std::string&) {
  return nullptr;
}
bool oversize(const std::string& text, const char* message, const char* field,
              std::string* description);

size_t size(const RawData& data);
uint8_t* write(uint8_t* out, const RawData& data);
void read(FieldReader& reader, RawData& data);
inline const char* typeName(const RawData&) {
  return "rawdata";
}
inline const char* elementName(const RawData&) {
  return nullptr;
}
bool oversize(const RawData& data, const char* message, const char* field,
              std::string* description);

}  // namespace Codec
}  // namespace IMC
}  // namespace DUNE
