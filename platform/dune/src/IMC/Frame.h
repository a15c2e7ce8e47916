// Packet framing shared by Packet and Parser: the sync and its byte order, the size a header
// announces, the checksum, and decoding a whole frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dune/IMC/Packet.h"

namespace DUNE {
namespace IMC {
namespace Frame {

enum class Order { None, Little, Big };

// Byte order announced by the two bytes at `data`; None when they are not a sync.
inline Order syncOrder(const uint8_t* data) {
  if (data[0] == 0x54 && data[1] == 0xFE) return Order::Little;
  if (data[0] == 0xFE && data[1] == 0x54) return Order::Big;
  return Order::None;
}

inline uint16_t readU16(const uint8_t* data, Order order) {
  return order == Order::Big ? static_cast<uint16_t>(data[0] << 8 | data[1])
                             : static_cast<uint16_t>(data[1] << 8 | data[0]);
}

// Bytes needed to know a packet's size: sync, identifier and payload size.
constexpr size_t c_size_known = 6;

// Whole packet size announced by a header (at least c_size_known bytes at `data`).
inline size_t announcedSize(const uint8_t* data, Order order) {
  return Packet::c_header_size + readU16(data + 4, order) + Packet::c_footer_size;
}

// True when the footer of the `size`-byte packet at `data` matches its bytes.
bool checksumOk(const uint8_t* data, size_t size, Order order);

// Decodes the packet at the start of `length` bytes; the checksum is checked when `verify`.
DecodeResult decode(const uint8_t* data, size_t length, bool verify);

}  // namespace Frame
}  // namespace IMC
}  // namespace DUNE
