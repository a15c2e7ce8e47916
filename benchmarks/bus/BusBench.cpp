// Bus figures: round-trip latency between two clients through the server, deliveries per
// second from one publisher to 1, 4 and 16 subscribers, and the idle cost of application
// processes at 4 and 100 Hz. The server runs on its own thread in this process; every client
// has its own communication thread, as in the programs.
//   bus_bench [round_trips] [messages_per_run] [--idle_only] [--idle_seconds=S]
//             [--idle_clients=N] [--idle_program=PATH]...
// Several --idle_program are measured side by side (default: bus_idle_client of this build).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DbServer.h"
#include "IdleCost.h"
#include "moos/CommClient.h"

namespace {

using Clock = std::chrono::steady_clock;

// Converts a steady-clock span to fractional seconds; 1.5 ms becomes 0.0015.
double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Variables are registered before Start so the subscriptions are in place when the client
// connects. Then it waits up to 10 s for the connection and for the flush; && stops at the first
// step that fails.
bool Connect(MOOS::CommClient& client, int port, const std::string& name,
             const std::vector<std::string>& variables) {
  for (const std::string& variable : variables) client.Register(variable);
  return client.Start("localhost", port, name, 100, nullptr) && client.WaitForConnection(10) &&
         client.Flush(10);
}

// The pinger posts PING carrying its index. A second thread echoes each PING as PONG with the same
// number, and the pinger waits for the PONG whose value equals that index.
bool RoundTrips(int port, int count) {
  MOOS::CommClient pinger, ponger;
  if (!Connect(pinger, port, "pPinger", {"PONG"}) || !Connect(ponger, port, "pPonger", {"PING"}))
    return false;
  std::atomic<bool> done{false};
  // Short 0.1 s waits let the echo thread notice `done` soon after the measuring loop ends.
  std::thread echo([&] {
    while (!done) {
      if (!ponger.WaitForMail(0.1)) continue;
      MOOSMSG_LIST mail;
      ponger.Fetch(mail);
      for (const CMOOSMsg& msg : mail)
        ponger.Post(CMOOSMsg("PONG", msg.GetDouble(), msg.GetTime()));
    }
  });
  // The first 200 exchanges run but are not recorded, so connection warm-up stays out of the
  // figures; with count 5000, 5200 pings are sent.
  const int kWarmUp = 200;
  std::vector<double> micros;
  bool ok = true;
  for (int i = 0; i < count + kWarmUp && ok; ++i) {
    auto start = Clock::now();
    pinger.Post(CMOOSMsg("PING", i, 0));
    bool answered = false;
    // Each ping gets up to 10 s. Replies carrying another number are fetched and ignored. If no
    // match arrives, ok becomes false and the loop stops.
    while (!answered && Clock::now() - start < std::chrono::seconds(10)) {
      if (!pinger.WaitForMail(1.0)) continue;
      MOOSMSG_LIST mail;
      pinger.Fetch(mail);
      for (const CMOOSMsg& msg : mail) answered = answered || msg.GetDouble() == i;
    }
    ok = answered;
    if (i >= kWarmUp) micros.push_back(Seconds(Clock::now() - start) * 1e6);
  }
  done = true;
  echo.join();
  if (!ok) return false;
  // Percentiles are positions in the sorted samples: with 5000, the median is index 2500 and p99
  // index 4950. main passes at least 100 samples.
  std::sort(micros.begin(), micros.end());
  std::printf("round trip, %d samples: median %.1f us, p99 %.1f us, max %.1f us\n", count,
              micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.back());
  return true;
}

bool Throughput(int port, int subscribers, int messages) {
  std::vector<std::unique_ptr<MOOS::CommClient>> readers;
  for (int i = 0; i < subscribers; ++i) {
    readers.push_back(std::make_unique<MOOS::CommClient>());
    if (!Connect(*readers.back(), port, "pSub" + std::to_string(i), {"LOAD"})) return false;
  }
  MOOS::CommClient publisher;
  if (!Connect(publisher, port, "pPub", {})) return false;
  std::vector<std::thread> counters;
  std::vector<Clock::time_point> finished(subscribers);
  for (int i = 0; i < subscribers; ++i) {
    // Each reader counts the postings it fetches, polling in 0.1 s waits until it reaches
    // `messages` or 60 s pass, then stamps its finish time.
    counters.emplace_back([&, i] {
      size_t count = 0;
      auto give_up = Clock::now() + std::chrono::seconds(60);
      while (count < static_cast<size_t>(messages) && Clock::now() < give_up) {
        readers[i]->WaitForMail(0.1);
        MOOSMSG_LIST mail;
        readers[i]->Fetch(mail);
        count += mail.size();
      }
      finished[i] = Clock::now();
    });
  }
  auto start = Clock::now();
  for (int m = 0; m < messages; ++m) publisher.Post(CMOOSMsg("LOAD", m, 1.0));
  for (auto& counter : counters) counter.join();
  // The slowest reader sets the span. Deliveries are postings times readers, so 100000 postings to
  // 16 readers make 1.6 million.
  double elapsed = Seconds(*std::max_element(finished.begin(), finished.end()) - start);
  double deliveries = static_cast<double>(messages) * subscribers;
  std::printf(
      "1 publisher -> %2d subscriber(s): %d postings, %.0f deliveries in %.3f s: "
      "%.0f deliveries/s\n",
      subscribers, messages, deliveries, elapsed, deliveries / elapsed);
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  int round_trips = 5000;
  int messages = 100000;
  bool idle_only = false;
  busbench::IdleCostOptions idle;
  std::vector<int> positional;
  // Flags are matched by prefix, and each value starts 15 characters in, the length of each
  // "--idle_...=" prefix. Any other argument is read with atoi, so text that is not a number
  // becomes 0.
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--idle_only") {
      idle_only = true;
    } else if (argument.rfind("--idle_seconds=", 0) == 0) {
      idle.seconds = std::atof(argument.c_str() + 15);
    } else if (argument.rfind("--idle_clients=", 0) == 0) {
      idle.clients = std::max(1, std::atoi(argument.c_str() + 15));
    } else if (argument.rfind("--idle_program=", 0) == 0) {
      idle.programs.push_back(argument.substr(15));
    } else {
      positional.push_back(std::atoi(argument.c_str()));
    }
  }
  // The first positional argument sets the round-trip count and the second the postings per run;
  // further ones are ignored.
  if (positional.size() > 0) round_trips = positional[0];
  if (positional.size() > 1) messages = positional[1];
  if (idle.programs.empty()) idle.programs.push_back(BUS_IDLE_CLIENT);
  MOOS::DbServer::Options options;
  options.host = "127.0.0.1";
  // Port 0 lets the system choose; clients learn the real port from server.Port() after Listen.
  options.port = 0;
  options.log_clients = false;
  MOOS::DbServer server(options);
  std::string error;
  if (!server.Listen(error)) {
    std::fprintf(stderr, "bus_bench: %s\n", error.c_str());
    return 1;
  }
  std::thread serving([&] { server.Serve(); });
  bool ok = true;
  if (!idle_only) {
    ok = RoundTrips(server.Port(), std::max(round_trips, 100));
    // Because of the &&, a failed run skips the remaining subscriber counts and the idle
    // measurement.
    for (int subscribers : {1, 4, 16}) ok = ok && Throughput(server.Port(), subscribers, messages);
  }
  idle.port = server.Port();
  ok = ok && busbench::MeasureIdleCost(idle);
  // Stop comes before join so that Serve returns and the thread can end.
  server.Stop();
  serving.join();
  if (!ok) std::fprintf(stderr, "bus_bench: a run did not complete\n");
  return ok ? 0 : 1;
}
