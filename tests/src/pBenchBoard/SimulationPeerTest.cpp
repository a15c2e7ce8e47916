#include "SimulationPeer.h"

#include <gtest/gtest.h>

namespace benchboard {
namespace {

TEST(SimulationPeer, ResolvesAddressesAndLoopbackNames) {
  EXPECT_EQ(resolveIPv4("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(resolveIPv4("localhost"), "127.0.0.1");
  EXPECT_EQ(resolveIPv4(""), "");
  EXPECT_EQ(resolveIPv4("300.1.2.3"), "");
}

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

}  // namespace
}  // namespace benchboard
