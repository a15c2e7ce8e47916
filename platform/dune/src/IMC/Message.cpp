/*
 * Message equality and timestamps. Fields compare by their serialised payload bytes, so two
 * messages' fields match when their identifiers and encodings agree.
 */
#include "dune/IMC/Message.h"

#include <chrono>

namespace DUNE {
namespace IMC {
namespace {

std::vector<uint8_t> payloadOf(const Message& message) {
  std::vector<uint8_t> bytes(message.getPayloadSerializationSize());
  message.serializeFields(bytes.data());
  return bytes;
}

}  // namespace

bool Message::fieldsEqual(const Message& other) const {
  return getId() == other.getId() && payloadOf(*this) == payloadOf(other);
}

// Full equality also needs the same timestamp and the same source and destination addresses and
// entities.
bool Message::operator==(const Message& other) const {
  return m_timestamp == other.m_timestamp && m_source == other.m_source &&
         m_source_entity == other.m_source_entity && m_destination == other.m_destination &&
         m_destination_entity == other.m_destination_entity && fieldsEqual(other);
}

// Sets the timestamp to wall-clock seconds since the epoch, fractions included, and returns it.
double Message::setTimeStamp() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return m_timestamp = std::chrono::duration<double>(since_epoch).count();
}

}  // namespace IMC
}  // namespace DUNE
