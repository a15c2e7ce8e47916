/*
 * Turns a message into a framed packet and back. serialize checks the payload limit and the buffer
 * room, then writes the header fields in wire order, the payload, and a CRC16 of header and
 * payload as the footer. Frame::decode checks length, sync, announced size and checksum in that
 * order. Only then does it ask the factory for a message of the identifier and fill in its header
 * and fields. Each failure returns a DecodeError with text and, once the announced size is known,
 * that size. Packet::decode and deserialize always verify the checksum; Frame::decode can skip it
 * for a caller that has already checked.
 */
#include "dune/IMC/Packet.h"

#include <cstdio>

#include "Frame.h"
#include "dune/IMC/CRC16.h"
#include "dune/IMC/Factory.h"

namespace DUNE {
namespace IMC {
namespace {

void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::string hex16(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// size stays 0 while the packet size is unknown; otherwise it is the announced size, telling the
// caller how many bytes the bad packet spans.
DecodeResult failure(DecodeError error, const std::string& text, size_t size = 0) {
  DecodeResult result;
  result.error = error;
  result.text = text;
  result.size = size;
  return result;
}

}  // namespace

size_t Packet::serialize(const Message& message, uint8_t* out, size_t capacity,
                         std::string* error) {
  // An oversize payload is reported by naming the responsible field when the message finds one,
  // otherwise by its total size.
  const size_t payload = message.getPayloadSerializationSize();
  if (payload > c_max_payload) {
    std::string field;
    if (message.findOversizeField(&field))
      setError(error, std::string("cannot serialise ") + message.getName() + ": " + field);
    else
      setError(error, std::string("cannot serialise ") + message.getName() + ": payload of " +
                          std::to_string(payload) + " bytes (at most " +
                          std::to_string(c_max_payload) + ")");
    return 0;
  }
  const size_t size = c_header_size + payload + c_footer_size;
  if (capacity < size) {
    setError(error, std::string("cannot serialise ") + message.getName() + ": packet of " +
                        std::to_string(size) + " bytes, buffer of " + std::to_string(capacity));
    return 0;
  }
  uint8_t* cursor = out;
  // This order must match what Frame::decode reads back: sync, identifier, payload size,
  // timestamp, source, source entity, destination, destination entity.
  cursor = Codec::write(cursor, c_sync);
  cursor = Codec::write(cursor, message.getId());
  cursor = Codec::write(cursor, static_cast<uint16_t>(payload));
  cursor = Codec::write(cursor, message.getTimeStamp());
  cursor = Codec::write(cursor, message.getSource());
  cursor = Codec::write(cursor, message.getSourceEntity());
  cursor = Codec::write(cursor, message.getDestination());
  cursor = Codec::write(cursor, message.getDestinationEntity());
  cursor = message.serializeFields(cursor);
  // The CRC covers everything written so far (header and payload), not the footer itself.
  Codec::write(cursor, computeCrc16(out, c_header_size + payload));
  return size;
}

// Grows the buffer to the packet size first. An oversize payload leaves the buffer as it is, so
// the inner call reports the size error rather than a capacity one.
size_t Packet::serialize(const Message& message, Utils::ByteBuffer& buffer, std::string* error) {
  const size_t payload = message.getPayloadSerializationSize();
  if (payload <= c_max_payload) buffer.grow(c_header_size + payload + c_footer_size);
  return serialize(message, buffer.getBuffer(), buffer.getSize(), error);
}

// Returns a heap message owned by the caller, or null with the decode text in *error.
Message* Packet::deserialize(const uint8_t* data, size_t length, std::string* error) {
  DecodeResult result = decode(data, length);
  if (!result.message) setError(error, result.text);
  return result.message.release();
}

DecodeResult Packet::decode(const uint8_t* data, size_t length) {
  return Frame::decode(data, length, true);
}

namespace Frame {

bool checksumOk(const uint8_t* data, size_t size, Order order) {
  // The footer is read in the packet's own byte order; the CRC is computed over the raw bytes
  // either way.
  const size_t covered = size - Packet::c_footer_size;
  return computeCrc16(data, covered) == readU16(data + covered, order);
}

DecodeResult decode(const uint8_t* data, size_t length, bool verify) {
  const size_t smallest = Packet::c_header_size + Packet::c_footer_size;
  // A null pointer is reported as 0 bytes present.
  if (data == nullptr || length < smallest)
    return failure(DecodeError::TooShort, "too short: " + std::to_string(data ? length : 0) +
                                              " bytes, a packet takes at least " +
                                              std::to_string(smallest));
  const Order order = syncOrder(data);
  // The two bytes are shown as a little-endian u16: bytes 12 34 read as 0x3412.
  if (order == Order::None)
    return failure(DecodeError::BadSync,
                   "bad synchronisation number " + hex16(readU16(data, Order::Little)));
  const size_t size = announcedSize(data, order);
  // A header whose packet runs past the data gives TooShort carrying the announced size.
  if (length < size)
    return failure(DecodeError::TooShort,
                   "too short: header announces a packet of " + std::to_string(size) + " bytes, " +
                       std::to_string(length) + " present",
                   size);
  if (verify && !checksumOk(data, size, order)) {
    const size_t covered = size - Packet::c_footer_size;
    return failure(DecodeError::BadChecksum,
                   "bad checksum: packet carries " + hex16(readU16(data + covered, order)) +
                       ", its bytes give " + hex16(computeCrc16(data, covered)),
                   size);
  }

  // The identifier is looked up only after the checksum, so a corrupted packet reports BadChecksum
  // rather than UnknownId.
  const uint16_t id = readU16(data + 2, order);
  std::unique_ptr<Message> message(Factory::produce(id));
  if (!message)
    return failure(DecodeError::UnknownId, "unknown message identifier " + std::to_string(id),
                   size);

  const bool big = order == Order::Big;
  // The header fields after sync, identifier and payload size (6 bytes) are read in the packet's
  // byte order.
  FieldReader header(data + 6, Packet::c_header_size - 6, big);
  double timestamp = 0;
  uint16_t source = 0, destination = 0;
  uint8_t source_entity = 0, destination_entity = 0;
  header.readNumber(timestamp);
  header.readNumber(source);
  header.readNumber(source_entity);
  header.readNumber(destination);
  header.readNumber(destination_entity);
  message->setTimeStamp(timestamp);
  message->setSource(source);
  message->setSourceEntity(source_entity);
  message->setDestination(destination);
  message->setDestinationEntity(destination_entity);

  const size_t payload = size - Packet::c_header_size - Packet::c_footer_size;
  FieldReader reader(data + Packet::c_header_size, payload, big);
  // Bytes left inside the announced payload make the packet Malformed. Bytes after the packet
  // within `length` are left alone, and result.size tells where the next packet starts.
  if (!message->deserializeFields(reader)) return failure(reader.error(), reader.errorText(), size);
  if (reader.remaining() != 0)
    return failure(DecodeError::Malformed,
                   std::string("payload of ") + message->getName() + " has " +
                       std::to_string(reader.remaining()) + " bytes after its last field",
                   size);

  DecodeResult result;
  result.message = std::move(message);
  result.size = size;
  return result;
}

}  // namespace Frame
}  // namespace IMC
}  // namespace DUNE
