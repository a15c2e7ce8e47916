/*
 * Wraps an IPv4 UDP socket and throws XPCException with the errno text on every failure. The
 * constructor checks the port and creates the socket, and the destructor closes it. vBindSocket
 * binds the stored port on all interfaces. Receiving records the sender's dotted address. Sending
 * resolves the host on each call.
 */
#include "moos/XPCUdpSocket.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Ipv4Address.h"

namespace {
std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}
}  // namespace

XPCUdpSocket::XPCUdpSocket(long port) : m_lPort(port) {
  // The range is checked first, so a bad port throws before any socket exists.
  if (port < 0 || port > 65535) throw XPCException("Invalid port " + std::to_string(port));
  m_iSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (m_iSocket < 0) throw XPCException(SystemError("Error creating socket"));
}

XPCUdpSocket::~XPCUdpSocket() {
  if (m_iSocket >= 0) close(m_iSocket);
}

void XPCUdpSocket::vSetBroadcast(bool on) {
  int flag = on ? 1 : 0;
  if (setsockopt(m_iSocket, SOL_SOCKET, SO_BROADCAST, &flag, sizeof(flag)) != 0)
    throw XPCException(SystemError("Error setting broadcast"));
}

void XPCUdpSocket::vBindSocket() {
  // Binds every local IPv4 interface at the stored port.
  const sockaddr_in address = MOOS::Net::AnyIPv4(static_cast<uint16_t>(m_lPort));
  if (bind(m_iSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    throw XPCException(SystemError("Error binding to port " + std::to_string(m_lPort)));
}

int XPCUdpSocket::iRecieveMessage(void* buffer, int size) {
  sockaddr_in sender{};
  socklen_t length = sizeof(sender);
  ssize_t received;
  do {
    // A negative size becomes 0, and interrupted receives are retried.
    received = recvfrom(m_iSocket, buffer, static_cast<size_t>(size < 0 ? 0 : size), 0,
                        reinterpret_cast<sockaddr*>(&sender), &length);
  } while (received < 0 && errno == EINTR);
  if (received < 0) throw XPCException(SystemError("Error receiving datagram"));
  // The sender is updated only after a successful receive.
  m_sSenderHost = MOOS::Net::DottedIPv4(sender);
  return static_cast<int>(received);
}

int XPCUdpSocket::iSendMessageTo(const void* buffer, int size, long port, const std::string& host) {
  if (port < 0 || port > 65535) throw XPCException("Invalid port " + std::to_string(port));
  sockaddr_in address{};
  // The host is looked up again on every send.
  const int status = MOOS::Net::LookUpIPv4(host, SOCK_DGRAM, static_cast<uint16_t>(port), address);
  if (status != 0) throw XPCException("Error resolving " + host + ": " + gai_strerror(status));
  ssize_t sent = sendto(m_iSocket, buffer, static_cast<size_t>(size < 0 ? 0 : size), MSG_NOSIGNAL,
                        reinterpret_cast<sockaddr*>(&address), sizeof(address));
  if (sent < 0) throw XPCException(SystemError("Error sending datagram"));
  return static_cast<int>(sent);
}
