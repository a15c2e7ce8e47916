#include "LoopbackOrder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

// Pins the calling thread to the CPU it runs on; the destructor restores its mask.
class PinnedToOneCpu {
 public:
  PinnedToOneCpu() {
    pinned = pthread_getaffinity_np(pthread_self(), sizeof original, &original) == 0;
    const int cpu = sched_getcpu();
    if (!pinned || cpu < 0) {
      pinned = false;
      return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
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
  const int sentinel = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sentinel < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bool ok = ::bind(sentinel, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(sentinel, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (ok) {
    PinnedToOneCpu pin;
    ok = pin.ok() && send();
    const char mark = 1;
    ok = ok && ::sendto(sentinel, &mark, 1, 0, reinterpret_cast<sockaddr*>(&address),
                        sizeof address) == 1;
  }
  if (ok) {
    pollfd waiting{sentinel, POLLIN, 0};
    ok = ::poll(&waiting, 1, static_cast<int>(timeout_seconds * 1000)) == 1;
  }
  ::close(sentinel);
  return ok;
}

}  // namespace testsupport
