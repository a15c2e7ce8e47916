// A growable block of bytes: the serialiser writes a packet into it, grown as needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DUNE {
namespace Utils {

class ByteBuffer {
 public:
  // A buffer of `capacity` zero bytes.
  explicit ByteBuffer(size_t capacity = 0) : m_bytes(capacity) {}

  uint8_t* getBuffer() { return m_bytes.data(); }
  // Bytes the buffer holds now.
  size_t getSize() const { return m_bytes.size(); }
  // Makes the buffer hold at least `size` bytes.
  void grow(size_t size) {
    if (size > m_bytes.size()) m_bytes.resize(size);
  }

 private:
  std::vector<uint8_t> m_bytes;
};

}  // namespace Utils
}  // namespace DUNE
