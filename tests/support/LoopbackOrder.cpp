/*
 * Proves that earlier loopback sends have been delivered. The thread is pinned to one CPU while
 * the caller's sends and a sentinel datagram to its own socket go out, and then the code waits for
 * the sentinel to arrive.
 */
#include "LoopbackOrder.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>

#include <optional>

#include "SocketIo.h"

namespace testsupport {
namespace {

// Pins the calling thread to the CPU it runs on; the destructor restores its mask.
class PinnedToOneCpu {
 public:
  PinnedToOneCpu() {
    // The original mask is saved so that the destructor can restore it.
    pinned = pthread_getaffinity_np(pthread_self(), sizeof original, &original) == 0;
    const int cpu = sched_getcpu();
    if (!pinned || cpu < 0) {
      pinned = false;
      return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    // When any step fails, ok() is false and the destructor leaves the mask alone.
    pinned = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
  }
  ~PinnedToOneCpu() {
    if (pinned) pthread_setaffinity_np(pthread_self(), sizeof original, &original);
  }
  PinnedToOneCpu(const PinnedToOneCpu&) = delete;
  PinnedToOneCpu& operator=(const PinnedToOneCpu&) = delete;
  bool ok() const { return pinned; }

 private:
  cpu_set_t original;
  bool pinned = false;
};

}  // namespace

bool DeliverInOrder(const std::function<bool()>& send, double timeout_seconds) {
  const int sentinel = socketio::openDatagram();
  if (sentinel < 0) return false;
  const std::optional<socketio::Endpoint> self =
      socketio::bindTo(sentinel, socketio::Endpoint::loopback(0));
  // The pin lives only while sending; waiting for the sentinel does not need it.
  bool ok = self.has_value();
  if (ok) {
    PinnedToOneCpu pin;
    ok = pin.ok() && send();
    const char mark = 1;
    // The sentinel is sent only when pinning and send both succeeded. Its port came from binding
    // to port 0.
    ok = ok && socketio::sendDatagram(sentinel, &mark, 1, *self);
  }
  // The socket is closed on every path, including failure.
  ok = ok && socketio::waitFor(sentinel, POLLIN, static_cast<int>(timeout_seconds * 1000)) ==
                 socketio::Wait::Ready;
  socketio::closeSocket(sentinel);
  return ok;
}

}  // namespace testsupport
