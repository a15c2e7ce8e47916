/*
 * Relays loopback TCP connections to the bus server on a single worker thread. start opens the
 * listener and launches run, which polls the listener and both sides of each relayed pair and
 * copies whatever arrives across. cut and hold reach the worker only through atomics. The
 * destructor sets stopping and joins.
 */
#include "BusRelay.h"

#include <poll.h>

#include <array>
#include <vector>

#include "SocketIo.h"

namespace testsupport {

namespace {
constexpr int kBacklog = 8;
constexpr int kPollMs = 20;
constexpr int kConnectWaitMs = 5000;
constexpr double kWriteSeconds = 10;

struct Pair {
  int client;
  int server;
};

// Moves what has arrived at `from` to `to`; false once either side is closed or failed.
bool Forward(int from, int to) {
  std::array<uint8_t, 65536> buffer;
  const long count = socketio::readReady(from, buffer.data(), buffer.size());
  if (count < 0) return false;
  return count == 0 ||
         socketio::writeWithin(to, buffer.data(), static_cast<size_t>(count), kWriteSeconds);
}

void Close(Pair& pair) {
  socketio::closeSocket(pair.client);
  socketio::closeSocket(pair.server);
}
}  // namespace

BusRelay::~BusRelay() {
  stopping = true;
  if (worker.joinable()) worker.join();
  socketio::closeSocket(listener);
}

bool BusRelay::start(uint16_t listen_port, uint16_t server_port) {
  listener = socketio::openListener(socketio::Endpoint::loopback(listen_port), kBacklog, nullptr);
  if (listener < 0) return false;
  // With listen_port 0 this reads back the port the system chose; serverPort is stored before the
  // thread starts, so the worker sees it.
  listenPort = socketio::localPort(listener);
  serverPort = server_port;
  worker = std::thread(&BusRelay::run, this);
  return true;
}

void BusRelay::cut() {
  if (!worker.joinable()) return;
  // Returns at once when no worker runs; otherwise it spins until the worker, at the top of its
  // next loop, has closed the pairs and caught cutsDone up to this request.
  const int wanted = ++cutsRequested;
  while (cutsDone < wanted) std::this_thread::yield();
}

void BusRelay::run() {
  std::vector<Pair> pairs;
  while (!stopping) {
    if (cutsDone < cutsRequested) {
      for (Pair& pair : pairs) Close(pair);
      pairs.clear();
      // Copying the count, rather than adding one, answers every cut requested in the meantime at
      // once.
      cutsDone = cutsRequested.load();
    }
    // Asking for no events on the listener while held keeps new connections waiting in the
    // backlog.
    std::vector<pollfd> watched{{listener, static_cast<short>(holding ? 0 : POLLIN), 0}};
    for (const Pair& pair : pairs) {
      watched.push_back({pair.client, POLLIN, 0});
      watched.push_back({pair.server, POLLIN, 0});
    }
    if (::poll(watched.data(), watched.size(), kPollMs) <= 0) continue;
    // watched keeps the listener at 0 and pair i at 1+2i and 2+2i. Erasing both entries along with
    // the pair keeps that layout: dropping pair 1 of 3 moves the old pair 2 to i=1, which reads
    // watched[3] and watched[4].
    for (size_t i = 0; i < pairs.size();) {
      const short clientEvents = watched[1 + 2 * i].revents;
      const short serverEvents = watched[2 + 2 * i].revents;
      bool open = true;
      if (clientEvents != 0) open = Forward(pairs[i].client, pairs[i].server);
      if (open && serverEvents != 0) open = Forward(pairs[i].server, pairs[i].client);
      if (open) {
        ++i;
        continue;
      }
      Close(pairs[i]);
      pairs.erase(pairs.begin() + static_cast<long>(i));
      watched.erase(watched.begin() + 1 + 2 * static_cast<long>(i),
                    watched.begin() + 3 + 2 * static_cast<long>(i));
    }
    // After the pairs polled: a new pair has no entry in `watched` yet.
    if (watched[0].revents & POLLIN) {
      const int client = socketio::acceptClient(listener);
      if (client >= 0) {
        const int server = socketio::openStream();
        // The connect runs on the worker itself, so forwarding for the other pairs pauses for up
        // to kConnectWaitMs.
        if (server >= 0 && socketio::connectWithin(server, socketio::Endpoint::loopback(serverPort),
                                                   kConnectWaitMs)) {
          pairs.push_back({client, server});
          ++acceptedCount;
        } else {
          socketio::closeSocket(server);
          socketio::closeSocket(client);
        }
      }
    }
  }
  // Pairs still open when stopping is seen are closed here, after the loop.
  for (Pair& pair : pairs) Close(pair);
}

}  // namespace testsupport
