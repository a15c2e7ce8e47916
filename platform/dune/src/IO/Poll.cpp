/*
 * Waits through poll(2) for input on a set of descriptors. Handles are registered by their
 * descriptor. Each poll clears the previous results, and wasTriggered then reads them for one
 * handle.
 */
#include "dune/IO/Poll.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace DUNE {
namespace IO {
namespace {

constexpr short c_triggering = POLLIN | POLLPRI | POLLHUP | POLLERR | POLLNVAL;

}  // namespace

void Poll::add(const Handle& handle) {
  const int fd = handle.getNativeHandle();
  // Handles with no open descriptor, and descriptors already registered, are ignored.
  if (fd < 0) return;
  for (const pollfd& entry : m_entries)
    if (entry.fd == fd) return;
  m_entries.push_back(pollfd{fd, POLLIN | POLLPRI, 0});
}

void Poll::remove(const Handle& handle) {
  const int fd = handle.getNativeHandle();
  for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
    if (entry->fd == fd) {
      m_entries.erase(entry);
      return;
    }
  }
}

int Poll::poll(double seconds, std::string* error) {
  for (pollfd& entry : m_entries) entry.revents = 0;
  int timeout_ms = -1;
  // Negative seconds wait without limit. Other values round up to whole milliseconds (0.0004 s
  // gives 1 ms), and anything over 2e6 s is capped at 2e9 ms to stay within int.
  if (seconds >= 0) timeout_ms = seconds > 2e6 ? 2000000000 : int(std::ceil(seconds * 1000.0));
  const int count = ::poll(m_entries.data(), m_entries.size(), timeout_ms);
  if (count >= 0) return count;
  // An interrupted wait counts as a timeout with nothing ready.
  if (errno == EINTR) return 0;
  if (error) *error = std::string("poll: ") + std::strerror(errno);
  return -1;
}

// Hang-up, error and invalid descriptor count as triggered, as well as input. A handle that was
// never added gives false.
bool Poll::wasTriggered(const Handle& handle) const {
  const int fd = handle.getNativeHandle();
  for (const pollfd& entry : m_entries)
    if (entry.fd == fd) return (entry.revents & c_triggering) != 0;
  return false;
}

}  // namespace IO
}  // namespace DUNE
