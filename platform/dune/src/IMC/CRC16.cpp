#include "dune/IMC/CRC16.h"

#include <array>

namespace DUNE {
namespace IMC {
namespace {

// Slicing tables of the reflected polynomial 0xA001: c_tables[0] is the byte-wise table, and
// c_tables[k][b] the CRC of byte b followed by k zero bytes. A block of c_crc16_block bytes then
// takes one look-up per byte, all independent of each other, instead of a chain of them.
using Table = std::array<uint16_t, 256>;
using Tables = std::array<Table, c_crc16_block>;

constexpr Tables makeTables() {
  Tables tables{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    uint16_t crc = static_cast<uint16_t>(byte);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    tables[0][byte] = crc;
  }
  for (size_t k = 1; k < c_crc16_block; ++k)
    for (unsigned byte = 0; byte < 256; ++byte) {
      const uint16_t previous = tables[k - 1][byte];
      tables[k][byte] = static_cast<uint16_t>((previous >> 8) ^ tables[0][previous & 0xFF]);
    }
  return tables;
}

constexpr Tables c_tables = makeTables();
constexpr const Table& c_table = c_tables[0];

inline uint16_t crcOfByte(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc >> 8) ^ c_table[(crc ^ byte) & 0xFF]);
}

// One block: the register folds into the first two bytes, and each byte, followed by the
// bytes after it in the block, is looked up in the table of that many zero bytes.
inline uint16_t crcOfBlock(uint16_t crc, const uint8_t* data) {
  static_assert(c_crc16_block == 8, "the look-ups below are written out for 8 bytes");
  return static_cast<uint16_t>(c_tables[7][(data[0] ^ crc) & 0xFF] ^
                               c_tables[6][(data[1] ^ (crc >> 8)) & 0xFF] ^ c_tables[5][data[2]] ^
                               c_tables[4][data[3]] ^ c_tables[3][data[4]] ^ c_tables[2][data[5]] ^
                               c_tables[1][data[6]] ^ c_tables[0][data[7]]);
}

// Polynomials modulo the CRC polynomial, in the register's reflected form: bit 15 is the
// coefficient of x^0, and multiplying by x is one right shift with reduction.
constexpr uint16_t c_one = 0x8000;

constexpr uint16_t multiplyModulo(uint16_t a, uint16_t b) {
  uint16_t product = 0;
  for (uint16_t bit = c_one; bit != 0; bit = static_cast<uint16_t>(bit >> 1)) {
    if (a & bit) product ^= b;
    b = static_cast<uint16_t>((b & 1) ? (b >> 1) ^ 0xA001 : b >> 1);
  }
  return product;
}

// x^(8 n) for n = 0..256 (low table) and x^(8 * 256 n) for n = 0..256 (high table): appending
// n zero bytes to a stream multiplies its CRC by x^(8 n).
constexpr std::array<uint16_t, 257> makeZeroBytePowers(uint16_t step) {
  std::array<uint16_t, 257> powers{};
  powers[0] = c_one;
  for (size_t n = 1; n < powers.size(); ++n) powers[n] = multiplyModulo(powers[n - 1], step);
  return powers;
}

constexpr uint16_t c_x8 = 0x0080;  // x^8
constexpr std::array<uint16_t, 257> c_low_powers = makeZeroBytePowers(c_x8);
constexpr std::array<uint16_t, 257> c_high_powers = makeZeroBytePowers(c_low_powers[256]);

}  // namespace

uint16_t computeCrc16(const uint8_t* data, size_t length, uint16_t crc) {
  for (; length >= c_crc16_block; length -= c_crc16_block, data += c_crc16_block)
    crc = crcOfBlock(crc, data);
  for (size_t i = 0; i < length; ++i) crc = crcOfByte(crc, data[i]);
  return crc;
}

void computeCrc16Prefixes(const uint8_t* data, size_t length, uint16_t crc, uint16_t* out) {
  for (size_t i = 0; i < length; ++i) {
    crc = crcOfByte(crc, data[i]);
    out[i] = crc;
  }
}

void computeCrc16Blocks(const uint8_t* data, size_t blocks, uint16_t crc, uint16_t* out) {
  for (size_t i = 0; i < blocks; ++i, data += c_crc16_block) {
    crc = crcOfBlock(crc, data);
    out[i] = crc;
  }
}

uint16_t crc16Between(uint16_t before, uint16_t after, size_t length) {
  // after = before * x^(8 length) + crc(bytes), and addition is exclusive or.
  constexpr size_t c_table_span = 256 * 256 + 255;
  uint16_t shift = c_one;
  while (length > 0) {
    const size_t part = length < c_table_span ? length : c_table_span;
    shift =
        multiplyModulo(shift, multiplyModulo(c_high_powers[part >> 8], c_low_powers[part & 0xFF]));
    length -= part;
  }
  return static_cast<uint16_t>(after ^ multiplyModulo(shift, before));
}

}  // namespace IMC
}  // namespace DUNE
