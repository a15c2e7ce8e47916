// A datagram socket bound to a local port, with send-to by host name and a blocking receive.
// Failures throw XPCException with the system's text; callers catch it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

class XPCException : public std::runtime_error {
 public:
  explicit XPCException(const std::string& text) : std::runtime_error(text) {}
  const char* sGetException() const { return what(); }
};

class XPCUdpSocket {
 public:
  // Creates the socket; throws XPCException on failure.
  explicit XPCUdpSocket(long port);
  ~XPCUdpSocket();
  XPCUdpSocket(const XPCUdpSocket&) = delete;
  XPCUdpSocket& operator=(const XPCUdpSocket&) = delete;

  void vSetBroadcast(bool on);
  // Binds the port given at construction on all interfaces.
  void vBindSocket();
  // Blocking receive; returns the byte count. The sender's address is kept (sGetSenderHost).
  int iRecieveMessage(void* buffer, int size);
  // Sends to host (dotted address or name) and port; returns the byte count.
  int iSendMessageTo(const void* buffer, int size, long port, const std::string& host);

  // Dotted IPv4 address of the last datagram's sender.
  std::string sGetSenderHost() const { return m_sSenderHost; }
  int iGetSocketFd() const { return m_iSocket; }

 private:
  int m_iSocket = -1;
  long m_lPort = 0;
  std::string m_sSenderHost;
};
