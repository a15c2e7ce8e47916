// An IPv4 address, made from dotted text ("127.0.0.1"); text that is not one gives an invalid
// address, which every socket call refuses.
#pragma once

#include <cstdint>
#include <string>

namespace DUNE {
namespace Network {

class Address {
 public:
  static const Address Any;       // 0.0.0.0, every local interface
  static const Address Loopback;  // 127.0.0.1

  // The any-address.
  constexpr Address() = default;
  Address(const char* dotted);         // NOLINT: text converts, as in connect("127.0.0.1", p)
  Address(const std::string& dotted);  // NOLINT
  static constexpr Address fromHostOrder(uint32_t address) { return Address(address, true); }

  bool isValid() const { return m_valid; }
  uint32_t toHostOrder() const { return m_address; }
  // Dotted text; "invalid" for an invalid address.
  std::string str() const;

  bool operator==(const Address& other) const {
    return m_valid == other.m_valid && m_address == other.m_address;
  }

 private:
  constexpr Address(uint32_t address, bool valid) : m_address(address), m_valid(valid) {}

  uint32_t m_address = 0;  // host byte order
  bool m_valid = true;
};

}  // namespace Network
}  // namespace DUNE
