// The surface link: requests handled per second for a mix of PlanDB SET and GET_STATE over one
// console connection, beside the rate of plain atomic replacements of a store of the same size
// on the same disk (each SET replaces the store once), the cost of one GET_STATE as the plan store
// grows, and the download throughput of a 256 MiB file to a reader on loopback beside a plain
// sendfile loop of the same file (the limit of the machine). The application runs in-process on a
// fake clock; its receipt and "sendSize: " lines go to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AtomicFile.h"
#include "DownloadService.h"
#include "ImcConsole.h"
#include "JsonText.h"
#include "PlanSamples.h"
#include "ProcessSupport.h"
#include "TopsideLink.h"
#include "moos/AppHarness.h"

namespace {

std::string planText(const std::string& name, size_t points) {
  return jsontext::writeJsonText(topsidetest::samplePlan(name, topsidetest::pointsInALine(points)));
}

IMC::PlanDB request(uint8_t op, const std::string& info = "") {
  IMC::PlanDB plan;
  plan.op = op;
  plan.info = info;
  return plan;
}

// Telemetry goes to a socket of the benchmark's own, never read.
topsidelink::Endpoints endpoints(Network::UDPSocket& telemetry) {
  telemetry.bind(0, Network::Address::Loopback);
  topsidelink::Endpoints chosen;
  chosen.consolePort = 0;
  chosen.downloadPort = 0;
  chosen.telemetryPort = telemetry.getLocalPort();
  return chosen;
}

// An application with its plan store in a fresh folder.
struct Rig {
  MOOS::FakeClock clock{1700000000.0};
  std::string folder = testsupport::MakeTempDir();
  Network::UDPSocket telemetry;
  TopsideLink app{endpoints(telemetry)};
  MOOS::AppHarness harness{app, "pTopsideLink", "PlanConfigPath = " + folder + "/plans.json\n"};
  Rig() { harness.StartUp(); }
  ~Rig() { std::filesystem::remove_all(folder); }
};

// Atomic replacements per second of a file with `text`, in `folder`, over about a second.
double replacementsPerSecond(const std::string& folder, const std::string& text) {
  using Clock = std::chrono::steady_clock;
  const std::string path = folder + "/replaced.json";
  const Clock::time_point start = Clock::now();
  size_t done = 0;
  std::chrono::duration<double> took{0};
  while (took.count() < 1.0 || done < 20) {
    if (!atomicfile::replaceFile(path, text)) return 0;
    ++done;
    took = Clock::now() - start;
  }
  return static_cast<double>(done) / took.count();
}

void BM_RequestMix(benchmark::State& state) {
  Rig rig;
  topsidetest::ImcConsole console;
  if (!console.connect(rig.app.consolePort())) return state.SkipWithError("no connection");
  // Without it the GET_STATE waits behind the SET for the server's delayed acknowledgement.
  const int noDelay = 1;
  ::setsockopt(console.fd(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  while (rig.app.consoleCount() == 0) rig.harness.Step();
  // Ten plans are stored again and again, so the store stays the same size.
  std::vector<std::vector<uint8_t>> sets, gets;
  for (int i = 0; i < 10; ++i)
    sets.push_back(topsidetest::packetOf(
        request(IMC::PlanDB::DBOP_SET, planText("plan" + std::to_string(i), 10))));
  const std::vector<uint8_t> get = topsidetest::packetOf(request(IMC::PlanDB::DBOP_GET_STATE));
  const auto pump = [&] { rig.harness.Step(); };
  size_t handled = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // One SET and one GET_STATE per round; the reply to the GET_STATE ends the round.
    console.sendBytes(sets[handled / 2 % sets.size()]);
    console.sendBytes(get);
    if (!console.receiveOf<IMC::PlanDB>(10.0, pump)) return state.SkipWithError("no reply");
    handled += 2;
  }
  state.SetItemsProcessed(static_cast<int64_t>(handled));
  const double requests =
      static_cast<double>(handled) /
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double replacements =
      replacementsPerSecond(rig.folder, testsupport::ReadFile(rig.app.planStorePath()));
  state.counters["requests/s"] = requests;
  state.counters["replaces/s"] = replacements;
  state.counters["ratio"] = replacements > 0 ? requests / replacements : 0;
}
BENCHMARK(BM_RequestMix)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GetState(benchmark::State& state) {
  Rig rig;
  Json::Value store(Json::objectValue);
  for (int i = 0; i < state.range(0); ++i) {
    Json::Value plan;
    jsontext::parseJsonObject(planText("plan" + std::to_string(i), 10), plan);
    store["plan" + std::to_string(i)] = plan;
  }
  std::ofstream(rig.app.planStorePath()) << jsontext::writeJsonText(store) << "\n";
  topsidetest::ImcConsole console;
  if (!console.connect(rig.app.consolePort())) return state.SkipWithError("no connection");
  while (rig.app.consoleCount() == 0) rig.harness.Step();
  const IMC::PlanDB get = request(IMC::PlanDB::DBOP_GET_STATE);
  std::vector<char> drain(1 << 20);
  size_t replyBytes = 0;
  for (auto _ : state) {
    rig.app.processMessage(get);
    // Empty the console's side so that the next reply finds room.
    const ssize_t got = ::recv(console.fd(), drain.data(), drain.size(), MSG_DONTWAIT);
    if (got > 0) replyBytes = static_cast<size_t>(got);
  }
  state.counters["plans"] = static_cast<double>(state.range(0));
  state.counters["reply_bytes"] = static_cast<double>(replyBytes);
}
BENCHMARK(BM_GetState)->Arg(1)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

constexpr size_t kDownloadSize = 256u << 20;

// The file both download benchmarks send, made once.
const std::string& downloadFolder() {
  static const std::string folder = [] {
    const std::string made = testsupport::MakeTempDir();
    std::ofstream file(made + "/big.csv", std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (size_t written = 0; written < kDownloadSize; written += block.size()) file << block;
    return made;
  }();
  return folder;
}

// Reads `count` bytes from the connection; false when it ends first.
bool readAll(int fd, size_t count, std::vector<char>& buffer) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::recv(fd, buffer.data(), std::min(buffer.size(), count - got), 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

void BM_DownloadService(benchmark::State& state) {
  const std::string root = downloadFolder() + "/";
  topsidelink::DownloadService service;
  service.open(0);
  Network::TCPSocket reader;
  if (!service.isListening() || !reader.connect(Network::Address::Loopback, service.localPort()))
    return state.SkipWithError("no download connection");
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    if (!service.enqueue({root, "big.csv"}) ||
        !readAll(reader.getNativeHandle(), kDownloadSize, buffer))
      return state.SkipWithError("transfer failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadSize));
}
BENCHMARK(BM_DownloadService)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_PlainSendfile(benchmark::State& state) {
  const std::string path = downloadFolder() + "/big.csv";
  Network::TCPSocket listener, reader;
  if (!listener.bind(0, Network::Address::Loopback) || !listener.listen(1) ||
      !reader.connect(Network::Address::Loopback, listener.getLocalPort()))
    return state.SkipWithError("no connection");
  std::unique_ptr<Network::TCPSocket> sender(listener.accept());
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    std::thread send([&] {
      const int fd = ::open(path.c_str(), O_RDONLY);
      off_t offset = 0;
      while (static_cast<size_t>(offset) < kDownloadSize)
        if (::sendfile(sender->getNativeHandle(), fd, &offset, kDownloadSize - offset) <= 0) break;
      ::close(fd);
    });
    const bool ok = readAll(reader.getNativeHandle(), kDownloadSize, buffer);
    send.join();
    if (!ok) return state.SkipWithError("transfer failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadSize));
}
BENCHMARK(BM_PlainSendfile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // The program prints a receipt line per request: keep it out of the figures.
  const int results = ::dup(STDOUT_FILENO);
  if (results < 0 || std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  // Appended to, not truncated: the figures go after what the benchmark script already wrote.
  std::ofstream out("/proc/self/fd/" + std::to_string(results), std::ios::app);
  benchmark::Initialize(&argc, argv);
  benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  reporter.SetOutputStream(&out);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove_all(downloadFolder());
  return 0;
}
