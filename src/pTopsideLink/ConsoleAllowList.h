// The addresses from which consoles may connect: IPv4 addresses and CIDR networks, from the
// global key ConsoleAllow ("127.0.0.1, 10.1.0.0/16"). Without the key only the loopback
// network 127.0.0.0/8 is accepted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace topsidelink {

class ConsoleAllowList {
 public:
  // The loopback network only.
  ConsoleAllowList();

  // Reads a comma list of addresses and networks. Entries that are not one are skipped and
  // named in `rejected`; when no entry is left the list stays at the loopback network.
  static ConsoleAllowList parse(const std::string& text, std::vector<std::string>& rejected);

  bool allows(uint32_t hostOrderAddress) const;
  // The accepted networks, "a.b.c.d/n" joined by ", ".
  std::string describe() const;

 private:
  struct Network {
    uint32_t base;  // host order, host bits cleared
    int prefix;     // 0 to 32
  };
  static bool parseEntry(const std::string& entry, Network& network);

  std::vector<Network> m_networks;
};

}  // namespace topsidelink
