/*
 * Implements FakeBoard over POSIX sockets. listen binds a loopback listener, accept waits in poll
 * and takes one connection, and pump appends whatever arrives to bytes. The wait helpers call pump
 * in 50 ms slices until a steady-clock deadline. A closed descriptor is stored as -1, which makes
 * closing it again harmless.
 */
#include "FakeBoard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {
int toMs(double seconds) {
  // The value is truncated, so 0.0009 seconds becomes 0 and poll returns at once.
  return static_cast<int>(seconds * 1000);
}
}  // namespace

FakeBoard::~FakeBoard() {
  closeConnection();
  stopListening();
}

bool FakeBoard::listen(uint16_t port) {
  listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return false;
  int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  // getsockname reads back the port the system picked when port 0 was asked for.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 4) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // On any failure the listener is closed, so listener is -1 again.
    stopListening();
    return false;
  }
  listenPort = ntohs(address.sin_port);
  return true;
}

bool FakeBoard::accept(double timeout_seconds) {
  closeConnection();
  pollfd waiting{listener, POLLIN, 0};
  // A result other than 1 covers both a time-out (0) and an error (-1).
  if (::poll(&waiting, 1, toMs(timeout_seconds)) != 1) return false;
  connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  return connection >= 0;
}

bool FakeBoard::pump(double timeout_seconds) {
  if (connection < 0) return false;
  pollfd waiting{connection, POLLIN, 0};
  // A time-out is not a failure: true means still connected with nothing new.
  if (::poll(&waiting, 1, toMs(timeout_seconds)) != 1) return true;
  uint8_t chunk[4096];
  const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
  // recv returning 0 means the peer closed the connection in order.
  if (got <= 0) return false;
  bytes.insert(bytes.end(), chunk, chunk + got);
  return true;
}

bool FakeBoard::waitForBytes(size_t count, double timeout_seconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(toMs(timeout_seconds));
  while (bytes.size() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // When pump fails because the peer closed or there is no connection, the bytes already
    // gathered decide the result.
    if (!pump(0.05)) return bytes.size() >= count;
  }
  return true;
}

bool FakeBoard::waitForPeerClose(double timeout_seconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(toMs(timeout_seconds));
  while (std::chrono::steady_clock::now() < deadline) {
    // Only a close ends the wait early; data that arrives meanwhile is just collected.
    if (!pump(0.05)) return true;
  }
  return false;
}

bool FakeBoard::send(const std::vector<uint8_t>& data) {
  if (connection < 0) return false;
  // A partial send counts as failure. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
  return ::send(connection, data.data(), data.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(data.size());
}

void FakeBoard::closeConnection() {
  if (connection >= 0) ::close(connection);
  connection = -1;
}

void FakeBoard::stopListening() {
  if (listener >= 0) ::close(listener);
  listener = -1;
}
