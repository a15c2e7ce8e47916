// Arbitrary bus mail: the first byte picks the variable and whether the value is a number, a
// command word (exact or nearly) or the raw text. Nothing may throw or crash.
#include <string>

#include "FuzzConsole.h"
#include "ProcessSupport.h"
#include "moos/AppHarness.h"

namespace {

const char* const kWords[] = {"SetPlan1",   "SetPlan2",          "ModifyPlan1",   "GetPlanList",
                              "SetThrust",  "SetIndicatorLight", "StartPlan1",    "StartPlan2",
                              "StopPlan1",  "StopPlan2",         "RemoteActions", "VehicleCommand",
                              "GetLogBook", "RetrLogBook1",      "RetrLogBook2",  "RetrLogBook3",
                              "DeleLogBook"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A command word connects before its request goes out: to a port where nothing listens, so
  // that a surface link running on this host gets none of the requests.
  static testsupport::RefusingPort noServer;
  static DeckConsole console(deckconsole::Output{deckfuzz::sink(), deckfuzz::sink()},
                             static_cast<uint16_t>(noServer.Port()));
  static MOOS::AppHarness harness(console, "pDeckConsole");
  if (size == 0) return 0;
  static const char* const kVariables[] = {"Command", "Key", "Value", "Other"};
  const uint8_t selector = data[0];
  const std::string key = kVariables[selector & 3];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (selector & 0x10) text = kWords[(selector >> 5) % 17] + ((selector & 4) ? text : "");
  MOOSMSG_LIST batch;
  if (selector & 0x08)
    batch.push_back(MOOS::AppHarness::Num(key, double(size)));
  else
    batch.push_back(MOOS::AppHarness::Str(key, text));
  harness.Mail(batch);
  harness.ClearPostings();
  return 0;
}
