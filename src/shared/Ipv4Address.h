// IPv4 addresses for the socket layer: numbers in host byte order, dotted text, an address with
// a port (`Endpoint`), name resolution and the addresses of this host's interfaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace socketio {

constexpr uint32_t kAnyAddress = 0x00000000u;       // 0.0.0.0
constexpr uint32_t kLoopbackAddress = 0x7F000001u;  // 127.0.0.1

// The address of dotted text ("10.0.0.1"); nothing when the text is not one.
std::optional<uint32_t> parseIPv4(const std::string& dotted);
// The dotted text of an address.
std::string ipv4Text(uint32_t address);

// An IPv4 address with a port.
class Endpoint {
 public:
  Endpoint() = default;  // 0.0.0.0, port 0
  Endpoint(uint32_t address, uint16_t port) : m_address(address), m_port(port) {}
  static Endpoint loopback(uint16_t port) { return Endpoint(kLoopbackAddress, port); }
  static Endpoint any(uint16_t port) { return Endpoint(kAnyAddress, port); }
  // Dotted text with a port; nothing when the text is no dotted address.
  static std::optional<Endpoint> parse(const std::string& dotted, uint16_t port);

  uint32_t address() const { return m_address; }
  uint16_t port() const { return m_port; }
  std::string host() const { return ipv4Text(m_address); }  // dotted

  bool operator==(const Endpoint& other) const {
    return m_address == other.m_address && m_port == other.m_port;
  }
  bool operator!=(const Endpoint& other) const { return !(*this == other); }

 private:
  uint32_t m_address = kAnyAddress;
  uint16_t m_port = 0;
};

// The dotted IPv4 address that a host name or dotted address resolves to first; "" when it
// does not resolve.
std::string resolveIPv4(const std::string& host);

// One IPv4 address of one of this host's interfaces.
struct InterfaceAddress {
  uint32_t address = 0;
  uint32_t mask = 0;
  bool hasMask = false;  // false: the interface gives no mask for it
};
// The IPv4 addresses of this host's interfaces, in the system's order (empty when they cannot
// be listed).
std::vector<InterfaceAddress> interfaceAddresses();

}  // namespace socketio
