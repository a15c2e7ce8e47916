// CRC-16-IBM in its reflected form (polynomial 0xA001), initial value 0, no final XOR: the
// CRC-16/ARC that closes every IMC packet.
#pragma once

#include <cstddef>
#include <cstdint>

namespace DUNE {
namespace IMC {

// Bytes per block of computeCrc16Blocks.
constexpr size_t c_crc16_block = 8;

// CRC of `length` bytes, continuing from `crc` (0 to start).
uint16_t computeCrc16(const uint8_t* data, size_t length, uint16_t crc = 0);

// Running CRC: writes to out[i] the CRC after data[i], continuing from `crc`.
void computeCrc16Prefixes(const uint8_t* data, size_t length, uint16_t crc, uint16_t* out);

// Running CRC by blocks: writes to out[i] the CRC after the first (i + 1) * c_crc16_block bytes,
// continuing from `crc`; reads `blocks` * c_crc16_block bytes.
void computeCrc16Blocks(const uint8_t* data, size_t blocks, uint16_t crc, uint16_t* out);

// CRC of the `length` bytes between two running CRC values of one stream: `before` the first
// of them and `after` the last. Takes a few steps whatever the length (below 64 KiB), so any
// stretch of a stream can be checked without walking its bytes again.
uint16_t crc16Between(uint16_t before, uint16_t after, size_t length);

}  // namespace IMC
}  // namespace DUNE
