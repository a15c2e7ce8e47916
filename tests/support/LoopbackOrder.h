// Makes "these packets are waiting in their receivers' queues" a condition a test can wait on.
//
// Loopback hands each packet to the receive path of the CPU that sent it, which delivers them in
// the order sent. So: send everything from one CPU, then a sentinel datagram to a socket of our
// own, and wait for the sentinel. Once it is there, every packet sent before it (datagrams and
// TCP segments alike) has been delivered.
#pragma once

#include <functional>

namespace testsupport {

// Runs `send` on the current thread pinned to one CPU, then waits for the sentinel. False when
// `send` returns false or the sentinel does not arrive within the time-out.
bool DeliverInOrder(const std::function<bool()>& send, double timeout_seconds);

}  // namespace testsupport
