// One IMC packet: a 20-byte header (sync 0xFE54, message id, payload size, time stamp, source,
// source entity, destination, destination entity), the payload and a CRC-16 footer over both.
// Written little-endian; a packet whose sync reads 0x54FE came from a big-endian sender and is
// decoded with its fields swapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dune/IMC/Message.h"
#include "dune/Utils/ByteBuffer.h"

namespace DUNE {
namespace IMC {

// Outcome of decoding the first packet of a block of bytes.
struct DecodeResult {
  std::unique_ptr<Message> message;  // set on success
  DecodeError error = DecodeError::None;
  std::string text;  // the failure, e.g. "bad checksum: ..."
  size_t size = 0;   // bytes of the packet, once its header could be read
};

class Packet {
 public:
  static constexpr uint16_t c_sync = 0xFE54;
  static constexpr size_t c_header_size = Message::c_header_size;
  static constexpr size_t c_footer_size = Message::c_footer_size;
  static constexpr size_t c_max_payload = c_max_u16;
  static constexpr size_t c_max_size = c_header_size + c_max_payload + c_footer_size;

  // Writes `message` as one packet at the start of `buffer` (grown as needed) and returns the
  // packet size; 0 with the reason in *error when a payload, text, raw data or list would not
  // fit its u16 length.
  static size_t serialize(const Message& message, Utils::ByteBuffer& buffer,
                          std::string* error = nullptr);
  // The same into `capacity` bytes at `out`; also 0 when they are too few.
  static size_t serialize(const Message& message, uint8_t* out, size_t capacity,
                          std::string* error = nullptr);

  // Decodes the first packet of `length` bytes (later bytes are ignored): a new message owned
  // by the caller, or null with the reason in *error (too short, bad synchronisation number,
  // bad checksum, unknown message identifier, payload overrun, malformed payload).
  static Message* deserialize(const uint8_t* data, size_t length, std::string* error = nullptr);
  // The same, with the kind of failure and the packet's size.
  static DecodeResult decode(const uint8_t* data, size_t length);
};

}  // namespace IMC
}  // namespace DUNE
