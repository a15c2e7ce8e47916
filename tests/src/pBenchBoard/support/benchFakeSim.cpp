// benchFakeSim: a stand-in for the vehicle simulation, for tests of the board emulator.
//
//   benchFakeSim --record=FILE [--listen=8085] [--emulator=8080] [--interval=0.25]
//                [--state=u,v,w,p,q,r,x,y,z,roll,pitch,yaw,lat,lon,alt]
//
// Binds 127.0.0.1:listen, sends the state datagram to 127.0.0.1:emulator every interval, and
// appends each command datagram it receives to FILE as one line of six numbers. Runs until
// it is signalled.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "FakeSimulation.h"
#include "mbutil/MBUtils.h"

namespace {

// The defaults match the usage line, and the state stays all zeros unless --state is given.
struct Options {
  std::string record_path;
  int listen_port = 8085;
  int emulator_port = 8080;
  double interval = 0.25;
  simdatagrams::StateValues state{};
};

// Needs exactly state.size() comma-separated items, each numeric; any other count or a non-number
// refuses the whole option.
bool parseState(const std::string& text, simdatagrams::StateValues& state) {
  const std::vector<std::string> items = parseString(text, ',');
  if (items.size() != state.size()) return false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!isNumber(items[i])) return false;
    state[i] = std::atof(items[i].c_str());
  }
  return true;
}

bool parseOptions(int argc, char* argv[], Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string value = argv[i];
    // Splits the argument at '=', so "--listen=9000" gives the name "--listen" and leaves "9000"
    // in value.
    const std::string name = biteString(value, '=');
    if (name == "--record")
      options.record_path = value;
    else if (name == "--listen")
      options.listen_port = std::atoi(value.c_str());
    else if (name == "--emulator")
      options.emulator_port = std::atoi(value.c_str());
    else if (name == "--interval")
      options.interval = std::atof(value.c_str());
    else if (name != "--state" || !parseState(value, options.state))
      return false;
  }
  // --record is required, and the interval must be positive; atof of a non-number gives 0, which
  // is refused here.
  return !options.record_path.empty() && options.interval > 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::cerr << "usage: benchFakeSim --record=FILE [--listen=PORT] [--emulator=PORT] "
                 "[--interval=S] [--state=15 comma-separated values]\n";
    // 2 for a usage error, 1 for a failure to open the socket or the record file.
    return 2;
  }
  FakeSimulation simulation;
  std::string why;
  if (!simulation.open(options.listen_port, "127.0.0.1", &why)) {
    std::cerr << why << "\n";
    return 1;
  }
  std::ofstream record(options.record_path, std::ios::app);
  if (!record) {
    std::cerr << "cannot write " << options.record_path << "\n";
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::duration<double>(options.interval);
  auto next_send = Clock::now();
  char line[256];
  for (;;) {
    if (Clock::now() >= next_send) {
      simulation.sendState(options.state, options.emulator_port);
      // The next send is timed from after this one, so after a stall sends resume at the interval
      // rather than bunching up to catch up.
      next_send = Clock::now() + std::chrono::duration_cast<Clock::duration>(interval);
    }
    // The 50 ms receive wait sets how late a state send can be, since sending and receiving take
    // turns in this loop.
    if (const auto slots = simulation.receiveCommand(0.05)) {
      // %.17g prints each double with enough digits to read it back exactly.
      std::snprintf(line, sizeof(line), "%.17g %.17g %.17g %.17g %.17g %.17g\n", (*slots)[0],
                    (*slots)[1], (*slots)[2], (*slots)[3], (*slots)[4], (*slots)[5]);
      record << line << std::flush;
    }
  }
}
