/*
 * Serialises one IMC message into a packet and writes it on a TCP socket. Every failure goes
 * through report, which prints one error line to the trace stream and returns false, so each
 * failure path can return its result directly.
 */
#include "ImcSend.h"

namespace imcsend {
namespace {

bool report(std::FILE* trace, const IMC::Message& message, const std::string& address, int port,
            const std::string& reason) {
  std::fprintf(trace, "ERROR sending %s to %s:%d: %s\n", message.getName(), address.c_str(), port,
               reason.c_str());
  std::fflush(trace);
  return false;
}

}  // namespace

bool tcpSendToServer(Network::TCPSocket& socket, const IMC::Message& message,
                     const std::string& address, int port, std::FILE* trace) {
  Utils::ByteBuffer buffer(128);
  std::string error;
  const size_t size = IMC::Packet::serialize(message, buffer, &error);
  // Zero bytes serialised means no packet could be built, and the serialiser's error text becomes
  // the reason.
  if (size == 0) return report(trace, message, address, port, error);
  // The socket's write loops until every byte is out or the connection fails.
  const long written = socket.write(buffer.getBuffer(), size, &error);
  if (written < 0) return report(trace, message, address, port, error);
  // A non-negative count below the packet size is still a failure, reported with both counts, e.g.
  // "short write: 40 of 64 bytes".
  if (static_cast<size_t>(written) != size)
    return report(
        trace, message, address, port,
        "short write: " + std::to_string(written) + " of " + std::to_string(size) + " bytes");
  return true;
}

}  // namespace imcsend
