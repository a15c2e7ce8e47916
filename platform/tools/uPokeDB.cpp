// uPokeDB mission.moos VAR=value [VAR=value ...]
// Posts each value (a number when it reads as one, a text otherwise; "VAR:=value" is always a
// text) to the MOOSDB of the mission file, and exits once the server has confirmed them all.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ToolSession.h"
#include "moos/MOOSTime.h"

namespace {

// Both in seconds: how long to wait for the connection, and how long for the server to confirm the
// postings.
constexpr double kConnectTimeout = 5.0;
constexpr double kConfirmTimeout = 10.0;

// text is kept even for numbers, because it is what gets printed after posting.
struct Poke {
  std::string variable;
  std::string text;
  bool is_number = false;
  double number = 0;
};

// Splits at the first '='; a ':' just before it forces a text. Worked: "X:=3" gives text "3",
// "X=3" the number 3, "X=3abc" a text, "X=" an empty text. "=5" and ":=5" are rejected because the
// name is empty.
bool ParsePoke(const std::string& word, Poke& poke) {
  size_t eq = word.find('=');
  if (eq == std::string::npos) return false;
  bool forced_text = eq > 0 && word[eq - 1] == ':';
  poke.variable = word.substr(0, forced_text ? eq - 1 : eq);
  poke.text = word.substr(eq + 1);
  if (poke.variable.empty()) return false;
  // An empty text is left as text: strtod would consume nothing, stop at the terminator and make
  // it the number 0.
  if (!forced_text && !poke.text.empty()) {
    char* end = nullptr;
    double value = std::strtod(poke.text.c_str(), &end);
    // isfinite keeps "inf" and "nan" as texts.
    poke.is_number = *end == '\0' && std::isfinite(value);
    poke.number = value;
  }
  return true;
}

int Usage(const std::string& why) {
  return tools::Usage("uPokeDB", why,
                      "mission.moos VAR=value [VAR:=text ...] [--moos_host=H] [--moos_port=P]");
}

}  // namespace

int main(int argc, char* argv[]) {
  tools::CommandLine line;
  std::string error;
  if (!tools::ParseCommandLine(argc, argv, line, error)) return Usage(error);
  std::vector<Poke> pokes;
  for (const std::string& word : line.words) {
    Poke poke;
    if (!ParsePoke(word, poke)) return Usage("not a VAR=value poke: \"" + word + "\"");
    pokes.push_back(poke);
  }
  if (pokes.empty()) return Usage("nothing to poke");

  MOOS::CommClient client;
  client.SetCommunity(line.server.community);
  std::string name = tools::ClientName("uPokeDB");
  if (!client.Start(line.server.host, line.server.port, name, 100, nullptr)) return 1;
  if (!client.WaitForConnection(kConnectTimeout)) {
    MOOSFail("uPokeDB: no MOOSDB at %s:%d", line.server.host.c_str(), line.server.port);
    return 1;
  }
  // Each posting takes the time at which it is posted, not a time shared by the whole batch.
  for (const Poke& poke : pokes) {
    double now = MOOSTime();
    CMOOSMsg msg = poke.is_number ? CMOOSMsg(poke.variable, poke.number, now)
                                  : CMOOSMsg(poke.variable, poke.text, now);
    if (!client.Post(msg)) {
      MOOSFail("uPokeDB: cannot post %s", poke.variable.c_str());
      return 1;
    }
    MOOSTrace("%s = %s (%s)\n", poke.variable.c_str(), poke.text.c_str(),
              poke.is_number ? "number" : "text");
  }
  // The flush waits for the server's acknowledgement, which comes only after the earlier postings
  // have been handled. Without it, the process could exit before they were delivered.
  if (!client.Flush(kConfirmTimeout)) {
    MOOSFail("uPokeDB: the MOOSDB did not confirm the pokes");
    return 1;
  }
  client.Stop();
  return 0;
}
