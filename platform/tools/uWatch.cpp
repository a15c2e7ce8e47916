// uWatch mission.moos VAR [VAR ...] [--count=N] [--timeout=S]
// Prints every posting of the named variables, one line each ("time source VAR = value"; line
// breaks, tabs and backslashes in texts are written as \n, \t and \\), until stopped, until N
// postings have been printed, or until S seconds have passed. Exits 1 when a count was asked
// for and not reached in time.
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "ToolSession.h"
#include "moos/MOOSTime.h"

namespace {

int Usage(const std::string& why) {
  return tools::Usage(
      "uWatch", why,
      "mission.moos VAR [VAR ...] [--count=N] [--timeout=SECONDS] [--moos_host=H] [--moos_port=P]");
}

}  // namespace

int main(int argc, char* argv[]) {
  using Clock = std::chrono::steady_clock;
  auto started = Clock::now();
  tools::CommandLine line;
  std::string error;
  if (!tools::ParseCommandLine(argc, argv, line, error)) return Usage(error);
  if (line.words.empty()) return Usage("no variable to watch");
  double count = 0, timeout = 0;
  bool has_count = line.options.count("count") != 0;
  bool has_timeout = line.options.count("timeout") != 0;
  if (has_count && (!tools::ParseNonNegative(line.options["count"], count) || count < 1))
    return Usage("--count wants a positive number");
  if (has_timeout && !tools::ParseNonNegative(line.options["timeout"], timeout))
    return Usage("--timeout wants a number of seconds");

  std::set<std::string> watched(line.words.begin(), line.words.end());
  MOOS::CommClient client;
  client.SetCommunity(line.server.community);
  for (const std::string& variable : line.words) client.Register(variable);
  std::string name = tools::ClientName("uWatch");
  if (!client.Start(line.server.host, line.server.port, name, 100, nullptr)) return 1;

  bool ready = false;
  double printed = 0;
  while (true) {
    if (!ready && client.IsConnected() && client.Flush(2.0)) {
      std::string list;
      for (const std::string& variable : line.words) list += (list.empty() ? "" : ", ") + variable;
      std::fprintf(stderr, "%s: watching %s\n", name.c_str(), list.c_str());
      std::fflush(stderr);
      ready = true;
    }
    client.WaitForMail(0.1);
    MOOSMSG_LIST mail;
    client.Fetch(mail);
    for (const CMOOSMsg& msg : mail) {
      if (watched.count(msg.GetKey()) == 0) continue;
      msg.Trace();
      if (has_count && ++printed >= count) return 0;
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    if (has_timeout && elapsed >= timeout) {
      if (!has_count) return 0;
      MOOSFail("uWatch: %.0f of %.0f postings after %.1f s", printed, count, timeout);
      return 1;
    }
  }
}
