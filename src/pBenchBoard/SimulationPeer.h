// The simulation's address: MATLAB_HOST resolved to one IPv4 address. Command datagrams go to
// it, and state datagrams are taken only from it; when it is the broadcast address of one of
// this host's networks, state datagrams are taken from any address of that network (and from
// anywhere for 255.255.255.255). A name that does not resolve is tried again, at most once per
// retry interval, so a simulation host that comes up later is found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace benchboard {

// An IPv4 network of one of this host's interfaces; both in host byte order.
struct Ipv4Network {
  uint32_t address = 0;
  uint32_t mask = 0;
};
// The IPv4 networks of this host's interfaces (empty when they cannot be listed).
std::vector<Ipv4Network> localNetworks();

class SimulationPeer {
 public:
  static constexpr double kRetrySeconds = 5.0;

  explicit SimulationPeer(std::string host = "127.0.0.1") : m_host(std::move(host)) {}

  const std::string& host() const { return m_host; }
  // The resolved dotted address; "" while unresolved.
  const std::string& address() const { return m_address; }
  bool isResolved() const { return !m_address.empty(); }

  // True when unresolved and the last attempt (if any) is at least kRetrySeconds before `now`.
  bool resolveDue(double now) const;
  // Records the outcome of an attempt made at `now` ("" when it failed), with the networks of
  // this host that tell a broadcast address.
  void setResolved(const std::string& address, double now,
                   const std::vector<Ipv4Network>& networks = {});
  // True when a datagram from `sender` (dotted address) comes from the simulation.
  bool isFrom(const std::string& sender) const;

 private:
  std::string m_host;
  std::string m_address;
  bool m_attempted = false;
  double m_last_attempt = 0;
  bool m_any_sender = false;    // the address is the limited broadcast
  Ipv4Network m_broadcast_net;  // mask 0: the address is no network's broadcast
};

}  // namespace benchboard
