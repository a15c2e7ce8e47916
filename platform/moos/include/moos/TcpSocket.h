// Small TCP helpers shared by the bus client and the MOOSDB: name resolution, listening,
// connecting with a time-out, socket options. Errors are returned as text, never thrown.
#pragma once

#include <netinet/in.h>

#include <string>

namespace MOOS {
namespace Net {

// Resolves host (a dotted address or a name such as "localhost") to an IPv4 address.
bool ResolveIPv4(const std::string& host, int port, sockaddr_in& address, std::string& error);

// A listening, non-blocking socket bound to host:port (SO_REUSEADDR); -1 with `error` set on
// failure. Port 0 picks a free port (see BoundPort).
int ListenTcp(const std::string& host, int port, std::string& error);
int BoundPort(int fd);

// A connected, non-blocking socket with TCP_NODELAY; -1 with `error` set when the connection
// fails or takes longer than timeout_ms.
int ConnectTcp(const std::string& host, int port, int timeout_ms, std::string& error);

bool SetNonBlocking(int fd);
bool SetNoDelay(int fd);
// True for the errno values that mean "try again later" on a non-blocking socket.
bool WouldBlock(int error_number);

}  // namespace Net
}  // namespace MOOS
