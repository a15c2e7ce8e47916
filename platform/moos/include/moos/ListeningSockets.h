// Which TCP sockets listen on a port and which process holds them, read from /proc: the socket
// tables of this network namespace (/proc/net/tcp, /proc/net/tcp6), the process list and each
// process's open files (/proc/<pid>/fd). Nothing connects, so no listener sees a stray client.
#pragma once

#include <sys/types.h>

#include <vector>

namespace MOOS {
namespace Net {

// Inodes of the TCP sockets listening on `port` (any local address, IPv4 or IPv6); empty when
// there are none or the tables cannot be read.
std::vector<unsigned long> ListeningInodes(int port);

// What /proc tells of a process and the listener on a port.
enum class Listener {
  kHeld,        // the process, or a process descended from it, holds a socket listening there
  kNotHeld,     // nothing listens there, or only processes outside that family
  kCannotTell,  // the socket tables, or the process's own open files, cannot be read
};

// Whether process `pid` (of this network namespace) or one of its descendants (the processes
// it started, theirs, ...) has a socket listening on `port` open. A descendant whose open files
// cannot be read counts as not holding one.
Listener FamilyListensOn(pid_t pid, int port);

}  // namespace Net
}  // namespace MOOS
