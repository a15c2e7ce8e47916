// Arbitrary texts as task feedback records and numbers (or texts) as the manual-enable flag:
// nothing may throw or crash, and every record posted is "null" or one of the decided modes.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "FuzzJson.h"
#include "ModeLedger.h"
#include "moos/AppHarness.h"

namespace {

struct Target {
  Target() {
    harness = std::make_unique<MOOS::AppHarness>(app, "pModeLedger");
    harness->StartUp();
  }
  ModeLedger app;
  std::unique_ptr<MOOS::AppHarness> harness;
};

// The member the ledger reads, and values of every type and range around it.
std::string objectText(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"state", "taskName", "errorCode", "destName"};
  static const char* const kValues[] = {
      "0",     "1",  "2",   "3",    "5",    "3.5",        "-1",  "1e10",       "-2147483649",
      "\"3\"", "{}", "[3]", "null", "true", "2147483647", "3e0", "4294967295", "-0.0"};
  return fuzzsupport::objectFromBytes(data, size, kNames, kValues);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;  // one application for the whole run, as in the program
  static const std::set<std::string> kRecords{"null", "{\n\t\"opMode\" : 0\n}",
                                              "{\n\t\"opMode\" : 2\n}", "{\n\t\"opMode\" : 3\n}",
                                              "{\n\t\"opMode\" : 4\n}"};
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  MOOSMSG_LIST batch;
  if (selector & 0x01) {
    double flag = 0;
    if (size >= 1 + sizeof flag) std::memcpy(&flag, data + 1, sizeof flag);
    const double value = (selector & 0x02) ? flag : 1;
    // A flag posted as text, too: the ledger reads its inputs whatever their kind.
    batch.push_back((selector & 0x08)
                        ? MOOS::AppHarness::Str("uManual_enable_cmd", std::to_string(value))
                        : MOOS::AppHarness::Num("uManual_enable_cmd", value));
  }
  const std::string text = (selector & 0x04)
                               ? objectText(data + 1, size - 1)
                               : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  batch.push_back(MOOS::AppHarness::Str("uMission_task_fb", text));
  target.harness->Mail(batch);
  for (const CMOOSMsg& posted : target.harness->TakePostings())
    if (kRecords.count(posted.GetString()) == 0) std::abort();
  target.harness->ClearPostings();
  return 0;
}
