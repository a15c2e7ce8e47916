// IPv4 addresses: dotted text and numbers, endpoints, name resolution and this host's
// interfaces (in the test's own network namespace: the loopback only).
#include "Ipv4Address.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "OwnNetwork.h"

namespace {

// Each row maps dotted text to a 32-bit number in host order, with the first part most
// significant. Both parsing and formatting are checked for every row.
TEST(Ipv4Address, DottedTextAndNumbersInHostOrder) {
  struct Row {
    const char* text;
    uint32_t address;
  };
  const Row rows[] = {{"0.0.0.0", 0u},
                      {"127.0.0.1", 0x7F000001u},
                      {"10.1.2.3", 0x0A010203u},
                      {"192.168.4.255", 0xC0A804FFu},
                      {"255.255.255.255", 0xFFFFFFFFu}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(socketio::parseIPv4(row.text), row.address);
    EXPECT_EQ(socketio::ipv4Text(row.address), row.text);
  }
  // Refused: empty text, a part above 255, too few or too many parts, surrounding spaces, names,
  // IPv6 text and a negative part. Endpoint::parse refuses the same text.
  for (const char* text : {"", "300.1.2.3", "1.2.3", "1.2.3.4.5", " 1.2.3.4", "1.2.3.4 ",
                           "localhost", "::1", "1.2.3.-4"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(socketio::parseIPv4(text).has_value());
    EXPECT_FALSE(socketio::Endpoint::parse(text, 80).has_value());
  }
}

TEST(Ipv4Address, EndpointsKeepAddressAndPort) {
  const std::optional<socketio::Endpoint> parsed = socketio::Endpoint::parse("10.0.0.7", 8085);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->address(), 0x0A000007u);
  EXPECT_EQ(parsed->port(), 8085);
  EXPECT_EQ(parsed->host(), "10.0.0.7");
  // loopback and any build endpoints without parsing text.
  EXPECT_EQ(socketio::Endpoint::loopback(6001).host(), "127.0.0.1");
  EXPECT_EQ(socketio::Endpoint::any(8080).host(), "0.0.0.0");
  EXPECT_EQ(socketio::Endpoint::any(8080).port(), 8080);
  // Endpoints compare on both address and port.
  EXPECT_NE(socketio::Endpoint::loopback(1), socketio::Endpoint::loopback(2));
  EXPECT_NE(socketio::Endpoint::loopback(1), socketio::Endpoint::any(1));
}

// resolveIPv4 returns dotted text. Numeric text passes straight through and "localhost" resolves
// to loopback. Empty or invalid text gives an empty string, not an error.
TEST(Ipv4Address, ResolvesAddressesAndLoopbackNames) {
  EXPECT_EQ(socketio::resolveIPv4("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(socketio::resolveIPv4("10.20.30.40"), "10.20.30.40");
  EXPECT_EQ(socketio::resolveIPv4("localhost"), "127.0.0.1");
  EXPECT_EQ(socketio::resolveIPv4(""), "");
  EXPECT_EQ(socketio::resolveIPv4("300.1.2.3"), "");
}

TEST(Ipv4Address, TheLoopbackInterfaceIsListedWithItsMask) {
  REQUIRE_OWN_NETWORK();  // nothing but the loopback, up
  const std::vector<socketio::InterfaceAddress> found = socketio::interfaceAddresses();
  // Exactly one interface is expected: the loopback, whose mask arrives as a number with hasMask
  // set.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].address, socketio::kLoopbackAddress);
  EXPECT_TRUE(found[0].hasMask);
  EXPECT_EQ(found[0].mask, 0xFF000000u);
}

}  // namespace
