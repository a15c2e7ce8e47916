// Base of every IMC message: the header values (time stamp, source and destination with their
// entities), identity, size and copy, and the field operations that each message implements
// through MessageOf (MessageOf.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dune/IMC/Codec.h"

namespace DUNE {
namespace IMC {

// One field as the message declares it: its name, IMC type ("fp32_t", "plaintext", ...) and,
// for a message or message-list field bound to one message type, that type's abbreviation
// (null otherwise).
struct FieldInfo {
  const char* name;
  const char* type;
  const char* element;
};

class Message {
 public:
  // Packet framing around the payload.
  static constexpr size_t c_header_size = 20;
  static constexpr size_t c_footer_size = 2;

  virtual ~Message() = default;

  virtual uint16_t getId() const = 0;
  // The IMC abbreviation, e.g. "PlanDB".
  virtual const char* getName() const = 0;
  // A new copy (header and fields), owned by the caller.
  virtual Message* clone() const = 0;

  // Bytes of the payload alone; may exceed what a packet can carry (see Packet::serialize).
  virtual size_t getPayloadSerializationSize() const = 0;
  // Bytes of the whole packet: header, payload and footer.
  size_t getSerializationSize() const {
    return c_header_size + getPayloadSerializationSize() + c_footer_size;
  }

  // Writes the payload at `out` (getPayloadSerializationSize bytes) and returns the byte after.
  virtual uint8_t* serializeFields(uint8_t* out) const = 0;
  // Reads the payload fields from `reader`; false on the first failure (kept in the reader).
  virtual bool deserializeFields(FieldReader& reader) = 0;
  // The fields in wire order.
  virtual void listFields(std::vector<FieldInfo>& fields) const = 0;
  // True, with the field named in *description, when a text, raw data or list (here or nested)
  // is longer than a u16 can count.
  virtual bool findOversizeField(std::string* description) const = 0;

  // Same identifier and same payload bytes (the header is not compared).
  bool fieldsEqual(const Message& other) const;
  // Same identifier, header values and payload.
  bool operator==(const Message& other) const;

  double getTimeStamp() const { return m_timestamp; }
  // Sets the time stamp to the current time (seconds since the epoch) and returns it.
  double setTimeStamp();
  double setTimeStamp(double seconds) { return m_timestamp = seconds; }

  uint16_t getSource() const { return m_source; }
  void setSource(uint16_t source) { m_source = source; }
  uint8_t getSourceEntity() const { return m_source_entity; }
  void setSourceEntity(uint8_t entity) { m_source_entity = entity; }
  uint16_t getDestination() const { return m_destination; }
  void setDestination(uint16_t destination) { m_destination = destination; }
  uint8_t getDestinationEntity() const { return m_destination_entity; }
  void setDestinationEntity(uint8_t entity) { m_destination_entity = entity; }

 protected:
  Message() = default;
  Message(const Message&) = default;
  Message& operator=(const Message&) = default;

 private:
  double m_timestamp = 0;
  uint16_t m_source = 0;
  uint8_t m_source_entity = 0;
  uint16_t m_destination = 0;
  uint8_t m_destination_entity = 0;
};

}  // namespace IMC
}  // namespace DUNE
