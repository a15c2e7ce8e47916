// The simulation's side of the board emulator's datagram bridge, on loopback: takes the
// emulator's command datagrams (6 little-endian doubles: rudder deg, elevator deg, thrust rpm,
// then the depth, heading and speed set-points) and sends it state datagrams (15 little-endian
// doubles: u v w m/s, p q r deg/s, x y z m, roll pitch yaw deg, lat lon deg, alt m).
#pragma once

#include <optional>
#include <string>

#include "SimDatagrams.h"

namespace simlite {

using CommandValues = simdatagrams::CommandSlots;
using StateValues = simdatagrams::StateValues;

class SimDatagramLink {
 public:
  // At most this many datagrams are read per drain, so a flood cannot hold a step.
  static constexpr int kMaxDatagramsPerDrain = 64;

  SimDatagramLink() = default;
  ~SimDatagramLink();
  SimDatagramLink(const SimDatagramLink&) = delete;
  SimDatagramLink& operator=(const SimDatagramLink&) = delete;

  // Binds 127.0.0.1:listenPort (0: any free port) for the command datagrams; state datagrams go
  // to 127.0.0.1:emulatorPort. False with the system's text in `why`.
  bool open(int listenPort, int emulatorPort, std::string& why);
  bool isOpen() const { return m_fd >= 0; }
  int listenPort() const { return m_listenPort; }

  // Reads what is waiting without blocking; the newest datagram of the right size, if any.
  // Datagrams of another size are counted and dropped.
  std::optional<CommandValues> drainCommands();
  bool sendState(const StateValues& values);
  unsigned droppedDatagrams() const { return m_dropped; }

 private:
  int m_fd = -1;
  int m_listenPort = 0;
  int m_emulatorPort = 0;
  unsigned m_dropped = 0;
};

}  // namespace simlite
