// Arbitrary bus mail for the task-sending window: the first byte picks the variable and whether
// the value is a number, an exact "true" or the raw text. Nothing may throw or crash, and only
// the exact text "true" on SendTask may ask for the window.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "OrderDesk.h"
#include "moos/AppHarness.h"

namespace {

struct Target {
  Target() : app(orderdesk::Output{sink, sink}), harness(app, "pOrderDesk") {}
  std::FILE* sink = std::fopen("/dev/null", "w");
  OrderDesk app;
  MOOS::AppHarness harness;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;
  if (size == 0) return 0;
  static const char* const kVariables[] = {"SendTask", "BHV_WARNING", "sendtask", "Other"};
  const uint8_t selector = data[0];
  const std::string key = kVariables[selector & 3];
  const std::string text =
      (selector & 0x10) ? "true" : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  MOOSMSG_LIST batch;
  if (selector & 0x08)
    batch.push_back(MOOS::AppHarness::Num(key, double(size)));
  else
    batch.push_back(MOOS::AppHarness::Str(key, text));
  const bool wasRequested = target.app.editViewRequested();
  target.harness.Mail(batch);
  const bool asks = key == "SendTask" && !(selector & 0x08) && text == "true";
  if (target.app.editViewRequested() != (wasRequested || asks)) std::abort();
  return 0;
}
