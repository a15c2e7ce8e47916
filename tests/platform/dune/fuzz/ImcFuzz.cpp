// Fuzz target for IMC decoding. Raw inputs go to Packet::deserialize and, in reads whose sizes
// the input picks, to a Parser. Inputs whose first byte is odd also become a packet with a
// correct checksum around the rest (a known or random identifier), so decoding reaches deep
// into payloads; whatever decodes must serialise back to the very same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "dune/DUNE.h"

namespace {

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Decoded messages serialise to exactly the packet they came from (little-endian packets).
void checkRoundTrip(const IMC::Message& message, const uint8_t* packet, size_t size) {
  DUNE::Utils::ByteBuffer buffer(1);
  std::string error;
  const size_t written = IMC::Packet::serialize(message, buffer, &error);
  check(written == size, "re-serialised size differs");
  check(std::equal(packet, packet + size, buffer.getBuffer()), "re-serialised bytes differ");
}

void decodeWhole(const uint8_t* data, size_t size) {
  IMC::DecodeResult result = IMC::Packet::decode(data, size);
  check((result.message != nullptr) == (result.error == IMC::DecodeError::None),
        "message and error disagree");
  if (!result.message) {
    check(!result.text.empty(), "failure without text");
    return;
  }
  check(result.size <= size, "packet larger than the input");
  if (data[0] == 0x54) checkRoundTrip(*result.message, data, result.size);
}

void parseInReads(const uint8_t* data, size_t size) {
  IMC::Parser parser;
  std::vector<std::unique_ptr<IMC::Message>> messages;
  size_t at = 0;
  size_t step = size ? 1 + data[0] % 64 : 1;
  while (at < size) {
    const size_t length = std::min(step, size - at);
    parser.parse(data + at, length, messages);
    at += length;
    step = 1 + data[at - 1] % 97;
  }
  check(parser.getBufferedSize() <= size, "parser keeps more than it was given");
  for (const auto& message : messages) {
    DUNE::Utils::ByteBuffer buffer(1);
    check(IMC::Packet::serialize(*message, buffer) > 0, "decoded message does not serialise");
  }
  // One byte at a time.
  IMC::Parser bytewise;
  std::vector<std::unique_ptr<IMC::Message>> bytewise_messages;
  for (size_t i = 0; i < size; ++i) bytewise.parse(data + i, 1, bytewise_messages);
}

void decodeFramed(const uint8_t* data, size_t size) {
  if (size < 3) return;
  static const std::vector<uint16_t> ids = IMC::Factory::getIds();
  const uint16_t id = data[1] < 240 ? ids[data[1] % ids.size()] : uint16_t(data[1] << 8 | data[2]);
  const size_t payload = std::min<size_t>(size - 3, IMC::Packet::c_max_payload);
  std::vector<uint8_t> packet = {
      0x54, 0xFE, uint8_t(id), uint8_t(id >> 8), uint8_t(payload), uint8_t(payload >> 8)};
  packet.resize(IMC::Packet::c_header_size, 0);
  packet.insert(packet.end(), data + 3, data + 3 + payload);
  const uint16_t crc = IMC::computeCrc16(packet.data(), packet.size());
  packet.push_back(uint8_t(crc));
  packet.push_back(uint8_t(crc >> 8));
  decodeWhole(packet.data(), packet.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  decodeWhole(data, size);
  parseInReads(data, size);
  if (size > 0 && (data[0] & 1)) decodeFramed(data, size);
  return 0;
}
