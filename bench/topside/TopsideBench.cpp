// The surface link's IMC server: requests handled per second for a mix of PlanDB SET and
// GET_STATE over one console connection, and the cost of one GET_STATE as the plan store grows.
// The application runs in-process on a fake clock; its receipt lines go to /dev/null.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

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

// An application with its plan store in a fresh folder.
struct Rig {
  MOOS::FakeClock clock{1700000000.0};
  std::string folder = testsupport::MakeTempDir();
  TopsideLink app{topside::Endpoints{0, 0}};
  MOOS::AppHarness harness{app, "pTopsideLink", "PlanConfigPath = " + folder + "/plans.json\n"};
  Rig() { harness.StartUp(); }
  ~Rig() { std::filesystem::remove_all(folder); }
};

void BM_RequestMix(benchmark::State& state) {
  Rig rig;
  topsidetest::ImcConsole console;
  if (!console.connect(rig.app.consolePort())) return state.SkipWithError("no connection");
  while (rig.app.consoleCount() == 0) rig.harness.Step();
  // Ten plans are stored again and again, so the store stays the same size.
  std::vector<std::vector<uint8_t>> sets, gets;
  for (int i = 0; i < 10; ++i)
    sets.push_back(topsidetest::packetOf(
        request(IMC::PlanDB::DBOP_SET, planText("plan" + std::to_string(i), 10))));
  const std::vector<uint8_t> get = topsidetest::packetOf(request(IMC::PlanDB::DBOP_GET_STATE));
  const auto pump = [&] { rig.harness.Step(); };
  size_t handled = 0;
  for (auto _ : state) {
    // One SET and one GET_STATE per round; the reply to the GET_STATE ends the round.
    console.sendBytes(sets[handled / 2 % sets.size()]);
    console.sendBytes(get);
    if (!console.receiveOf<IMC::PlanDB>(10.0, pump)) return state.SkipWithError("no reply");
    handled += 2;
  }
  state.SetItemsProcessed(static_cast<int64_t>(handled));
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

}  // namespace

int main(int argc, char** argv) {
  // The program prints a receipt line per request: keep it out of the figures.
  const int results = ::dup(STDOUT_FILENO);
  if (results < 0 || std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  std::ofstream out("/proc/self/fd/" + std::to_string(results));
  benchmark::Initialize(&argc, argv);
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&out);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
