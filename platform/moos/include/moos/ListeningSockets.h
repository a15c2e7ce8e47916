// Which TCP sockets listen on a port and which process holds them, read from /proc: the socket
// tables of this network namespace (/proc/net/tcp, /proc/net/tcp6) and a process's open files
// (/proc/<pid>/fd). Nothing connects, so no listener sees a stray client.
#pragma once

#include <sys/types.h>

#include <vector>

namespace MOOS {
namespace Net {

// Inodes of the TCP sockets listening on `port` (any local address, IPv4 or IPv6); empty when
// there are none or the tables cannot be read.
std::vector<unsigned long> ListeningInodes(int port);

// True when process `pid` (of this network namespace) has a socket listening on `port` open.
bool ProcessListensOn(pid_t pid, int port);

}  // namespace Net
}  // namespace MOOS
