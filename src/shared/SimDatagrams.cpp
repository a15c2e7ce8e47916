/*
 * Packs fixed-size arrays of doubles into byte arrays, eight bytes per value, and reads them back.
 * The state and command datagrams share this one form and differ only in their array types.
 * Decoding refuses any length but the exact one for its array.
 */
#include "SimDatagrams.h"

#include <cstring>

namespace simdatagrams {

namespace {

// Little-endian on the wire whatever the host's byte order.
void putDouble(double value, uint8_t* out) {
  // memcpy moves the double's bit pattern into an integer without breaking aliasing rules.
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  // Byte i takes bits 8i to 8i+7, least significant first. For example, bits 0x0102 give out[0] =
  // 0x02 and out[1] = 0x01.
  for (size_t i = 0; i < sizeof(bits); ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double getDouble(const uint8_t* in) {
  uint64_t bits = 0;
  // This rebuilds the integer from the lowest byte up, mirroring putDouble.
  for (size_t i = 0; i < sizeof(bits); ++i) bits |= uint64_t(in[i]) << (8 * i);
  double value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

template <size_t N>
std::array<uint8_t, N * sizeof(double)> encodeDoubles(const std::array<double, N>& values) {
  std::array<uint8_t, N * sizeof(double)> bytes{};
  for (size_t i = 0; i < N; ++i) putDouble(values[i], bytes.data() + i * sizeof(double));
  return bytes;
}

template <size_t N>
bool decodeDoubles(const uint8_t* bytes, size_t length, std::array<double, N>& out) {
  // The length must match exactly. For N = 3 that is 24 bytes; a shorter or longer datagram, or a
  // null buffer, gives false with `out` untouched.
  if (bytes == nullptr || length != N * sizeof(double)) return false;
  for (size_t i = 0; i < N; ++i) out[i] = getDouble(bytes + i * sizeof(double));
  return true;
}

}  // namespace

bool decodeStateDatagram(const uint8_t* bytes, size_t length, StateValues& out) {
  return decodeDoubles(bytes, length, out);
}

std::array<uint8_t, kStateDatagramSize> encodeStateDatagram(const StateValues& values) {
  return encodeDoubles(values);
}

std::array<uint8_t, kCommandDatagramSize> encodeCommandDatagram(const CommandSlots& slots) {
  return encodeDoubles(slots);
}

bool decodeCommandDatagram(const uint8_t* bytes, size_t length, CommandSlots& out) {
  return decodeDoubles(bytes, length, out);
}

}  // namespace simdatagrams
