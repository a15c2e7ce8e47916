/*
 * Checks how SimulationPeer decides which sender addresses count as the simulation host. A failed
 * lookup leaves the peer unresolved, and then no address is taken. The next lookup is due only
 * kRetrySeconds after the last try. Once a lookup succeeds, no further lookup is ever due. When
 * the host is the broadcast address of one of the given networks, any address inside that network
 * is taken. Otherwise only the exact host address is taken.
 */
#include "SimulationPeer.h"

#include <gtest/gtest.h>

namespace benchboard {
namespace {

TEST(SimulationPeer, UnresolvedHostIsRetriedAtMostEveryFewSeconds) {
  SimulationPeer peer("sim");
  EXPECT_TRUE(peer.resolveDue(100.0));  // never tried
  peer.setResolved("", 100.0);
  EXPECT_FALSE(peer.isResolved());
  EXPECT_FALSE(peer.resolveDue(100.0 + SimulationPeer::kRetrySeconds - 0.1));
  EXPECT_TRUE(peer.resolveDue(100.0 + SimulationPeer::kRetrySeconds));
  EXPECT_FALSE(peer.isFrom(""));  // nothing is taken while unresolved

  peer.setResolved("10.0.0.7", 106.0);
  EXPECT_FALSE(peer.resolveDue(1000.0));  // resolved once is enough
  EXPECT_TRUE(peer.isFrom("10.0.0.7"));
  EXPECT_FALSE(peer.isFrom("127.0.0.1"));
}

TEST(SimulationPeer, ABroadcastHostTakesEveryAddressOfItsNetwork) {
  const std::vector<Ipv4Network> networks{{0x0A090005, 0xFFFFFF00},   // 10.9.0.5/24
                                          {0xC0A80102, 0xFFFF0000},   // 192.168.1.2/16
                                          {0x0A0A0A0A, 0xFFFFFFFF}};  // 10.10.10.10/32
  struct Case {
    const char* host;
    const char* sender;
    bool taken;
  };
  const Case cases[] = {
      {"10.9.0.255", "10.9.0.7", true},         {"10.9.0.255", "10.9.0.255", true},
      {"10.9.0.255", "10.9.1.7", false},        {"10.9.0.255", "192.168.1.7", false},
      {"192.168.255.255", "192.168.7.1", true}, {"192.168.255.255", "192.169.0.1", false},
      {"10.9.0.5", "10.9.0.7", false},          {"10.9.0.5", "10.9.0.5", true},
      {"10.10.10.10", "10.10.10.11", false},    {"10.9.1.255", "10.9.1.7", false},
      {"255.255.255.255", "172.16.0.9", true},
  };
  for (const Case& c : cases) {
    SimulationPeer peer(c.host);
    // The host text itself is given as the resolved address, checked against these networks.
    peer.setResolved(c.host, 0.0, networks);
    EXPECT_EQ(peer.isFrom(c.sender), c.taken) << c.host << " " << c.sender;
  }
}

}  // namespace
}  // namespace benchboard
