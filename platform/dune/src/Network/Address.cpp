/*
 * Parses dotted IPv4 text into a host-order number with a validity flag and prints it back; the
 * two shared constants are built from host-order numbers rather than text.
 */
#include "dune/Network/Address.h"

#include <arpa/inet.h>

namespace DUNE {
namespace Network {

const Address Address::Any = Address::fromHostOrder(0x00000000u);
const Address Address::Loopback = Address::fromHostOrder(0x7F000001u);

Address::Address(const std::string& dotted) : Address(dotted.c_str()) {}

Address::Address(const char* dotted) {
  in_addr parsed;
  m_valid = dotted != nullptr && inet_pton(AF_INET, dotted, &parsed) == 1;
  // Kept in host order so str() can take the octets by shifting. A failed parse stores 0 with
  // m_valid false.
  m_address = m_valid ? ntohl(parsed.s_addr) : 0;
}

std::string Address::str() const {
  if (!m_valid) return "invalid";
  return std::to_string(m_address >> 24) + "." + std::to_string((m_address >> 16) & 0xFF) + "." +
         std::to_string((m_address >> 8) & 0xFF) + "." + std::to_string(m_address & 0xFF);
}

}  // namespace Network
}  // namespace DUNE
