// The simulation's side of the emulator's UDP bridge, for tests: a datagram socket on a
// loopback address that sends state datagrams and takes the command datagrams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "SimDatagrams.h"

class FakeSimulation {
 public:
  FakeSimulation() = default;
  ~FakeSimulation();
  FakeSimulation(const FakeSimulation&) = delete;
  FakeSimulation& operator=(const FakeSimulation&) = delete;

  // Binds address:port (port 0: a free one). False with the reason in *why.
  bool open(int port, const std::string& address = "127.0.0.1", std::string* why = nullptr);
  int port() const { return m_port; }

  bool sendState(const simdatagrams::StateValues& values, int emulator_port) const;
  bool sendBytes(const void* bytes, size_t length, int emulator_port) const;

  // The next command datagram of 48 bytes, waiting at most `timeout_seconds`; datagrams of
  // another size are skipped.
  std::optional<simdatagrams::CommandSlots> receiveCommand(double timeout_seconds) const;
  // Waits until a command datagram arrives whose slots satisfy `wanted`; the last one seen.
  template <typename Wanted>
  std::optional<simdatagrams::CommandSlots> awaitCommand(Wanted wanted,
                                                         double timeout_seconds) const;

 private:
  int m_fd = -1;
  int m_port = 0;
};

template <typename Wanted>
std::optional<simdatagrams::CommandSlots> FakeSimulation::awaitCommand(
    Wanted wanted, double timeout_seconds) const {
  constexpr double kSlice = 0.1;
  for (double waited = 0; waited < timeout_seconds; waited += kSlice) {
    const std::optional<simdatagrams::CommandSlots> slots = receiveCommand(kSlice);
    if (slots && wanted(*slots)) return slots;
  }
  return std::nullopt;
}
