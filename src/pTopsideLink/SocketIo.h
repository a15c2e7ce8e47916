// Console reads and writes that keep the application thread within its bounds: a read takes
// only what has arrived, a write gives up after a time limit for the whole packet.
#pragma once

#include <cstddef>

namespace topside {

// One read of what has arrived, without waiting: the count (> 0), 0 when nothing is there
// yet, -1 when the peer has closed the connection or it failed.
long readReady(int fd, void* buffer, size_t capacity);

// Writes all `length` bytes, waiting at most `seconds` in all for the peer to take them;
// false on failure or when the time is up. Never raises a broken-pipe signal.
bool writeWithin(int fd, const void* data, size_t length, double seconds);

// Puts a descriptor into non-blocking mode; false on failure.
bool setNonBlocking(int fd);

}  // namespace topside
