// Which console addresses the ConsoleAllow setting accepts.
#include <gtest/gtest.h>

#include "ConsoleAllowList.h"
#include "Ipv4Address.h"

namespace {

// Parses dotted text into a numeric address. A text that does not parse fails the test but still
// yields 0, so the checks of the row go on running.
uint32_t address(const char* dotted) {
  const std::optional<uint32_t> parsed = socketio::parseIPv4(dotted);
  EXPECT_TRUE(parsed.has_value()) << dotted;
  return parsed.value_or(0);
}

TEST(ConsoleAllowList, AcceptsTheListedAddressesAndNetworksOnly) {
  // One setting and what it must give: an address it must allow, one it must refuse (null: no
  // refusal checked), the describe() text, and the items that parse() rejects, in their order.
  struct Row {
    const char* setting;  // null: no ConsoleAllow key
    const char* accepted;
    const char* refused;
    const char* described;
    std::vector<std::string> rejected;
  };
  const std::vector<Row> rows = {
      {nullptr, "127.10.0.3", "10.0.0.1", "127.0.0.0/8", {}},
      {"127.0.0.1", "127.0.0.1", "127.0.0.2", "127.0.0.1/32", {}},
      {" 10.1.0.0/16 , 192.168.4.7", "10.1.255.3", "10.2.0.1", "10.1.0.0/16, 192.168.4.7/32", {}},
      {"192.168.4.7, 10.1.2.3/8", "10.200.0.1", "127.0.0.1", "192.168.4.7/32, 10.0.0.0/8", {}},
      {"0.0.0.0/0", "8.8.8.8", nullptr, "0.0.0.0/0", {}},
      {"10.0.0.1, host.example, 10.0.0.2/33, 1.2.3, ,10.0.0.3/",
       "10.0.0.1",
       "127.0.0.1",
       "10.0.0.1/32",
       {"host.example", "10.0.0.2/33", "1.2.3", "10.0.0.3/"}},
      // Nothing usable: the loopback network stays.
      {"nonsense", "127.0.0.1", "10.0.0.1", "127.0.0.0/8", {"nonsense"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting != nullptr ? row.setting : "(no key)");
    std::vector<std::string> rejected;
    const topsidelink::ConsoleAllowList list =
        row.setting != nullptr ? topsidelink::ConsoleAllowList::parse(row.setting, rejected)
                               : topsidelink::ConsoleAllowList();
    EXPECT_TRUE(list.allows(address(row.accepted)));
    if (row.refused != nullptr) {
      EXPECT_FALSE(list.allows(address(row.refused)));
    }
    EXPECT_EQ(list.describe(), row.described);
    EXPECT_EQ(rejected, row.rejected);
  }
}

}  // namespace
