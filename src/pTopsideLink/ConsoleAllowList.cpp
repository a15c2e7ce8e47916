#include "ConsoleAllowList.h"

#include <cctype>
#include <cstdlib>

#include "Ipv4Address.h"

namespace topsidelink {

namespace {

uint32_t maskOf(int prefix) {
  // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined; a /0 mask is 0
  // and matches every address. For /24, ~0 << 8 gives 0xFFFFFF00.
  return prefix == 0 ? 0u : ~uint32_t{0} << (32 - prefix);
}

std::string trimmed(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

}  // namespace

ConsoleAllowList::ConsoleAllowList() : m_networks{{0x7F000000u, 8}} {}

bool ConsoleAllowList::parseEntry(const std::string& entry, Network& network) {
  const size_t slash = entry.find('/');
  const std::string address = entry.substr(0, slash);
  int prefix = 32;
  if (slash != std::string::npos) {
    const std::string bits = entry.substr(slash + 1);
    if (bits.empty() || bits.size() > 2) return false;
    for (const char c : bits)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    prefix = std::atoi(bits.c_str());
    if (prefix > 32) return false;
  }
  const std::optional<uint32_t> parsed = socketio::parseIPv4(address);
  if (!parsed) return false;
  network.prefix = prefix;
  network.base = *parsed & maskOf(prefix);
  return true;
}

ConsoleAllowList ConsoleAllowList::parse(const std::string& text,
                                         std::vector<std::string>& rejected) {
  ConsoleAllowList list;
  std::vector<Network> networks;
  size_t start = 0;
  // The <= reads the entry after the final comma; a trailing comma yields an empty entry, which is
  // dropped without being named in rejected.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string entry = trimmed(text.substr(start, comma - start));
    Network network{};
    if (parseEntry(entry, network)) {
      networks.push_back(network);
    } else if (!entry.empty()) {
      rejected.push_back(entry);
    }
    start = comma + 1;
  }
  if (!networks.empty()) list.m_networks = networks;
  return list;
}

bool ConsoleAllowList::allows(uint32_t hostOrderAddress) const {
  for (const Network& network : m_networks)
    if ((hostOrderAddress & maskOf(network.prefix)) == network.base) return true;
  return false;
}

std::string ConsoleAllowList::describe() const {
  std::string text;
  for (const Network& network : m_networks) {
    if (!text.empty()) text += ", ";
    text += socketio::ipv4Text(network.base) + "/" + std::to_string(network.prefix);
  }
  return text;
}

}  // namespace topsidelink
