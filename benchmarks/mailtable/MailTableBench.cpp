// The cost the mail table adds to a posting before its handler runs: a state row (looked up and
// handed on), a command row (judged new once against the postings taken), and a logger's
// posting of a 1 KiB record judged with every posting taken once.
#include <benchmark/benchmark.h>

#include <string>

#include "MailTable.h"
#include "moos/MOOSTime.h"

namespace {

constexpr bus::Variable kState{"STATE", bus::Kind::Number};
constexpr bus::Variable kCommand{"COMMAND", bus::Kind::Text, bus::Role::Command};
constexpr bus::Variable kRecord{"RECORD", bus::Kind::Text, bus::Role::Record};

struct App {
  void Register(const std::string&, double) {}
  bool take(const CMOOSMsg& msg) {
    taken += msg.GetTime() > 0;
    return true;
  }
  static const mailtable::Table<App>& inputs() {
    static const mailtable::Table<App> table{
        {bus::NAV_X},    {bus::NAV_Y},         {bus::NAV_Z},           {bus::NAV_LAT},
        {bus::NAV_LONG}, {kState, &App::take}, {kCommand, &App::take}, {kRecord, &App::take}};
    return table;
  }
  long taken = 0;
};

CMOOSMsg Posting(const std::string& key, const std::string& text, double time) {
  CMOOSMsg msg(key, text, time);
  msg.SetSource("pPoster");
  return msg;
}

// Dispatches a new posting, made by `posting` at the clock's time, at every iteration; the clock
// moves on with each, so that no command is ahead of it.
template <typename MakePosting>
void DispatchNewPostings(benchmark::State& state, MakePosting posting) {
  MOOS::FakeClock clock(1000);
  App app;
  mailtable::TakenPostings taken;
  double time = 1000;
  for (auto _ : state) {
    clock.Set(time += 0.001);
    const CMOOSMsg msg = posting(time);
    benchmark::DoNotOptimize(App::inputs().dispatch(app, msg, taken));
  }
  state.SetItemsProcessed(state.iterations());
}

void StateRow(benchmark::State& state) {
  DispatchNewPostings(state, [](double time) { return CMOOSMsg("STATE", 1.5, time); });
}
BENCHMARK(StateRow);

void CommandRow(benchmark::State& state) {
  DispatchNewPostings(state, [](double time) { return Posting("COMMAND", "StartPlan1", time); });
}
BENCHMARK(CommandRow);

void LoggedRecordTakenOnce(benchmark::State& state) {
  MOOS::FakeClock clock(1000);
  mailtable::TakenPostings taken;
  const std::string record(1024, 'x');
  double time = 1000;
  for (auto _ : state) {
    clock.Set(time += 0.001);
    const CMOOSMsg msg = Posting("RECORD", record, time);
    benchmark::DoNotOptimize(
        App::inputs().takes(msg, taken, std::cerr, mailtable::Repeats::Skipped));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LoggedRecordTakenOnce);

}  // namespace

BENCHMARK_MAIN();
