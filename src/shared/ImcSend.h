// Sends one IMC message as one packet on a connected TCP socket: the whole packet or a failure,
// never a packet that went out in part.
#pragma once

#include <cstdio>
#include <string>

#include "dune/DUNE.h"

namespace imcsend {

// Serialises `message` and writes all of its bytes to `socket` (a blocking write that goes on
// over partial writes and raises no broken-pipe signal). True only when every byte was written.
// On failure prints "ERROR sending <name> to <address>:<port>: <reason>" and a line break to
// `trace` and returns false. `address` and `port` name the peer in that line only.
bool tcpSendToServer(Network::TCPSocket& socket, const IMC::Message& message,
                     const std::string& address, int port, std::FILE* trace = stdout);

}  // namespace imcsend
