// The simulation's address: MATLAB_HOST resolved to one IPv4 address. State datagrams are taken
// only from that address and command datagrams go to it. A name that does not resolve is tried
// again, at most once per retry interval, so a simulation host that comes up later is found.
#pragma once

#include <string>

namespace benchboard {

// The dotted IPv4 address of a host name or address; "" when it does not resolve.
std::string resolveIPv4(const std::string& host);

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
  // Records the outcome of an attempt made at `now` ("" when it failed).
  void setResolved(const std::string& address, double now);
  // True when a datagram from `sender` (dotted address) comes from the simulation.
  bool isFrom(const std::string& sender) const { return isResolved() && sender == m_address; }

 private:
  std::string m_host;
  std::string m_address;
  bool m_attempted = false;
  double m_last_attempt = 0;
};

}  // namespace benchboard
