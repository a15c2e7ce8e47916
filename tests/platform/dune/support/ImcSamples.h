// Test messages and packets: every message with every field set to a value no other field
// shares, hand-framed packets with a correct checksum, and the serialised bytes of a message.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "dune/DUNE.h"

namespace imctest {

// Fills fields from a running counter, so each gets its own value; nested fields get filled
// messages (any-message fields an EntityParameters with its own list, to nest two deep).
struct Filler {
  int counter = 0;

  template <typename T>
  std::enable_if_t<std::is_integral<T>::value> operator()(const char*, T& value) {
    ++counter;
    // Bit patterns across the whole width, with the sign bit set for the wider types.
    const uint64_t bits = 0xC3A5F00F5AA5C33Cull + 0x0102030405060708ull * uint64_t(counter);
    std::memcpy(&value, &bits, sizeof(T));
  }
  void operator()(const char*, float& value) { value = -1234.5f - 0.25f * float(++counter); }
  void operator()(const char*, double& value) { value = 1.0e9 + 0.125 + double(++counter); }
  void operator()(const char* name, std::string& value) {
    value = std::string(name) + "-text-" + std::to_string(++counter);
  }
  void operator()(const char*, IMC::RawData& value) {
    ++counter;
    value = {0x00, char(0xFF), char(0x80), 0x7F, char(counter)};
  }
  template <typename T>
  void operator()(const char*, IMC::InlineMessage<T>& value) {
    value.set(std::unique_ptr<T>(makeNested<T>()));
  }
  template <typename T>
  void operator()(const char*, IMC::MessageList<T>& value) {
    value.push_back(std::unique_ptr<T>(makeNested<T>()));
    value.push_back(std::unique_ptr<T>(makeNested<T>()));
  }

  template <typename T>
  T* makeNested() {
    if constexpr (std::is_same<T, IMC::Message>::value) {
      return makeNested<IMC::EntityParameters>();
    } else {
      T* nested = new T();
      T::visitFields(*nested, *this);
      return nested;
    }
  }
};

template <typename T>
std::unique_ptr<IMC::Message> makeFilled(int seed) {
  auto message = std::make_unique<T>();
  Filler filler{seed * 1000};
  T::visitFields(*message, filler);
  message->setTimeStamp(1.7e9 + 0.5 + seed);
  message->setSource(static_cast<uint16_t>(0x1200 + seed));
  message->setSourceEntity(static_cast<uint8_t>(0x30 + seed));
  message->setDestination(static_cast<uint16_t>(0x4500 + seed));
  message->setDestinationEntity(static_cast<uint8_t>(0x60 + seed));
  return message;
}

// One filled instance of every message the library defines.
inline std::vector<std::unique_ptr<IMC::Message>> allFilledMessages() {
  std::vector<std::unique_ptr<IMC::Message>> messages;
  int seed = 0;
#define IMCTEST_FILLED(Class) messages.push_back(makeFilled<IMC::Class>(++seed));
  IMC_MESSAGE_LIST(IMCTEST_FILLED)
#undef IMCTEST_FILLED
  return messages;
}

inline std::vector<uint8_t> bytesOf(const IMC::Message& message) {
  DUNE::Utils::ByteBuffer buffer(8);
  std::string error;
  const size_t size = IMC::Packet::serialize(message, buffer, &error);
  return std::vector<uint8_t>(buffer.getBuffer(), buffer.getBuffer() + size);
}

inline void putU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(uint8_t(value & 0xFF));
  out.push_back(uint8_t(value >> 8));
}

// A little-endian packet around `payload` with a correct checksum, whatever the payload holds.
inline std::vector<uint8_t> frame(uint16_t id, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> packet;
  putU16(packet, 0xFE54);
  putU16(packet, id);
  putU16(packet, uint16_t(payload.size()));
  packet.resize(packet.size() + 14, 0);  // time stamp, addresses and entities
  packet.insert(packet.end(), payload.begin(), payload.end());
  putU16(packet, IMC::computeCrc16(packet.data(), packet.size()));
  return packet;
}

// Recomputes the checksum of a little-endian packet after its bytes were edited.
inline void refreshChecksum(std::vector<uint8_t>& packet) {
  packet.resize(packet.size() - 2);
  putU16(packet, IMC::computeCrc16(packet.data(), packet.size()));
}

inline std::vector<uint8_t> textField(const std::string& text) {
  std::vector<uint8_t> out;
  putU16(out, uint16_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

}  // namespace imctest
