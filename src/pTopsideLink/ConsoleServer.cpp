// The IMC server for consoles: accepting, reading, decoding, dispatching and replying.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "SecondsText.h"
#include "SocketIo.h"
#include "TopsideLink.h"

void TopsideLink::tcpReceiveFromClient(uint8_t* buffer, size_t capacity, double timeoutSeconds) {
  // On a poll result of zero or below the call returns without accepting or reading anything.
  if (m_poll.poll(timeoutSeconds) <= 0) return;
  if (m_poll.wasTriggered(sock_tcp_receive)) acceptNewClient();
  handleClients(buffer, capacity);
  // Failed consoles only lose their socket while the list is served, so handleClients never erases
  // from the list it is walking; the emptied entries are dropped here, afterwards.
  removeFailedClients();
}

void TopsideLink::acceptNewClient() {
  Network::Address address;
  uint16_t port = 0;
  // A refused or unconfigurable socket is destroyed on return, since ownership passes only to a
  // Client that is pushed.
  std::unique_ptr<Network::TCPSocket> socket(sock_tcp_receive.accept(&address, &port));
  if (!socket) return;  // nothing waiting any more: the listener does not block
  const char* refusal = nullptr;
  if (!consoleAllow.allows(address.toHostOrder())) {
    refusal = "address not accepted (ConsoleAllow)";
  } else if (m_clients.size() >= topsidelink::kMaxConsoles) {
    refusal = "too many consoles";
  }
  if (refusal != nullptr) {
    std::printf("Console %s:%u refused: %s\n", address.str().c_str(), port, refusal);
    std::fflush(stdout);
    return;
  }
  // A failure to set any of these options drops the connection without a message, before it joins
  // the poll set.
  if (!socket->setKeepAlive(true) || !socket->setNoDelay(true) ||
      !socket->setReceiveTimeout(timeouts.consoleSeconds) ||
      !socket->setSendTimeout(timeouts.consoleSeconds))
    return;
  // Only the unique_ptr moves into the Client, so the socket object registered here stays the
  // same.
  m_poll.add(*socket);
  Client client;
  client.socket = std::move(socket);
  client.address = address;
  client.port = port;
  m_clients.push_back(std::move(client));
}

void TopsideLink::handleClients(uint8_t* buffer, size_t capacity) {
  // One vector serves all consoles; it is cleared before each parse so that no console's messages
  // are processed twice.
  std::vector<std::unique_ptr<IMC::Message>> messages;
  for (Client& client : m_clients) {
    // A console that failed while an earlier one was served has no socket any more.
    if (!client.socket || !m_poll.wasTriggered(*client.socket)) continue;
    // A negative count is taken as the end of the connection; a zero count skips this console for
    // this round.
    const long count = socketio::readReady(client.socket->getNativeHandle(), buffer, capacity);
    if (count == 0) continue;
    if (count < 0) {
      closeConnection(client, "connection ended");
      continue;
    }
    messages.clear();
    // Each client has its own parser, so bytes are decoded per console.
    client.parser.parse(buffer, static_cast<size_t>(count), messages);
    for (const std::unique_ptr<IMC::Message>& message : messages) processMessage(*message);
  }
}

void TopsideLink::processMessage(const IMC::Message& message) {
  // Message ids not listed here are ignored.
  switch (message.getId()) {
    case IMC::PlanDB::c_id:
      // Each static cast relies on the id matching the message's actual class.
      handlePlanDB(static_cast<const IMC::PlanDB&>(message));
      break;
    case IMC::SetEntityParameters::c_id:
      handleSetEntityParameters(static_cast<const IMC::SetEntityParameters&>(message));
      break;
    case IMC::PlanControl::c_id:
      handlePlanControl(static_cast<const IMC::PlanControl&>(message));
      break;
    case IMC::VehicleCommand::c_id:
      handleVehicleCommand(static_cast<const IMC::VehicleCommand&>(message));
      break;
    case IMC::RemoteActions::c_id:
      handleRemoteActions(static_cast<const IMC::RemoteActions&>(message));
      break;
    case IMC::LogBookControl::c_id:
      handleLogBookControl(static_cast<const IMC::LogBookControl&>(message));
      break;
    default:
      break;
  }
}

// Every console receives the same bytes, one after another, so a console that stops reading can
// delay the rest by up to the console timeout before it is closed.
void TopsideLink::tcpSendToClient(const uint8_t* bytes, size_t length) {
  for (Client& client : m_clients) {
    if (!client.socket) continue;
    // A console that has not taken a reply in time has stopped reading: it is closed, so that
    // it holds up no later reply.
    if (!socketio::writeWithin(client.socket->getNativeHandle(), bytes, length,
                               timeouts.consoleSeconds)) {
      // errno is read right after the failed write, and the reason text is built before
      // closeConnection runs, so its printf cannot change errno first.
      closeConnection(client, errno == ETIMEDOUT
                                  ? "reply not taken within " +
                                        topsidelink::secondsText(timeouts.consoleSeconds)
                                  : std::string("reply write failed: ") + std::strerror(errno));
    }
  }
}

void TopsideLink::closeConnection(Client& client, const std::string& error) {
  // A second call for the same client returns at once, so only the first reason is logged.
  if (!client.socket) return;
  std::printf("Console %s:%u closed: %s\n", client.address.str().c_str(), client.port,
              error.c_str());
  std::fflush(stdout);
  // The socket leaves the poll set before it is released, so the poll set never names a socket
  // that is being destroyed.
  m_poll.remove(*client.socket);
  client.socket.reset();
}

void TopsideLink::removeFailedClients() {
  // Clients leave the list only here; until then a null socket marks a closed one.
  m_clients.remove_if([](const Client& client) { return !client.socket; });
}
