/*
 * Decides which datagram senders count as the simulation and when the host name is looked up
 * again. localNetworks lists this host's interface networks. setResolved uses them to record an
 * attempt and to note whether the address is a network's broadcast or the limited broadcast.
 * isFrom then matches each sender against what was recorded.
 */
#include "SimulationPeer.h"

#include "Ipv4Address.h"

namespace benchboard {

namespace {
constexpr uint32_t kLimitedBroadcast = 0xFFFFFFFFu;
}  // namespace

std::vector<Ipv4Network> localNetworks() {
  std::vector<Ipv4Network> networks;
  for (const socketio::InterfaceAddress& interface : socketio::interfaceAddresses()) {
    // An interface without a mask cannot show a broadcast address, so it is left out.
    if (!interface.hasMask) continue;
    Ipv4Network network;
    network.address = interface.address;
    network.mask = interface.mask;
    networks.push_back(network);
  }
  return networks;
}

bool SimulationPeer::resolveDue(double now) const {
  if (isResolved()) return false;
  // A clock that went backwards (now before the last attempt) also makes a retry due at once.
  return !m_attempted || now - m_last_attempt >= kRetrySeconds || now < m_last_attempt;
}

void SimulationPeer::setResolved(const std::string& address, double now,
                                 const std::vector<Ipv4Network>& networks) {
  m_address = address;
  m_attempted = true;
  m_last_attempt = now;
  // Broadcast state is cleared first, so an address that is not dotted IPv4 keeps only exact
  // matching.
  m_any_sender = false;
  m_broadcast_net = Ipv4Network();
  const std::optional<uint32_t> parsed = socketio::parseIPv4(address);
  if (!parsed) return;
  const uint32_t value = *parsed;
  m_any_sender = value == kLimitedBroadcast;
  for (const Ipv4Network& network : networks) {
    // A network of one address has no broadcast address.
    if (network.mask == kLimitedBroadcast) continue;
    // The address with all host bits set selects the network; if several networks match, the last
    // one wins.
    if (value == (network.address | ~network.mask)) m_broadcast_net = network;
  }
}

bool SimulationPeer::isFrom(const std::string& sender) const {
  if (!isResolved()) return false;
  if (sender == m_address || m_any_sender) return true;
  // Mask 0 means no network matched, so only the exact address or the limited broadcast is
  // accepted.
  if (m_broadcast_net.mask == 0) return false;
  const std::optional<uint32_t> value = socketio::parseIPv4(sender);
  return value &&
         (*value & m_broadcast_net.mask) == (m_broadcast_net.address & m_broadcast_net.mask);
}

}  // namespace benchboard
