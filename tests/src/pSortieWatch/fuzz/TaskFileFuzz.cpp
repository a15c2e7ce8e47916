// Arbitrary plan stores for the task reader. The first byte picks the task name and whether the
// rest is the file as it stands or the recipe of a store built from JSON pieces (so that plain
// random input also reaches the record and point checks). Nothing may throw or crash, the code
// is 0 to 4, every queued node has its six fields with numbers in the four helm fields, and
// sending every node stays within the node accessors.
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzScratch.h"
#include "SortieClerk.h"
#include "moos/AppHarness.h"

namespace {

struct Target {
  Target() : scratch("sortie-task-fuzz") {
    app = std::make_unique<SortieClerk>();
    harness = std::make_unique<MOOS::AppHarness>(*app, "pSortieWatch", scratch.mission());
    harness->StartUp();
  }
  ~Target() {
    harness.reset();
    app.reset();
  }
  FuzzScratch scratch;
  std::unique_ptr<SortieClerk> app;
  std::unique_ptr<MOOS::AppHarness> harness;
};

// A store {"p1": {"taskName": ..., "points": [...]}} whose pieces the bytes choose, two per
// point member.
std::string builtStore(const uint8_t* data, size_t size) {
  static const char* const kMembers[] = {"name", "north", "east", "depth", "speed", "type"};
  static const char* const kValues[] = {
      "\"point\"", "\"track\"", "\"Point\"", "10",
      "10.0",      "0.1",       "1e21",      "-4.5",
      "\"wp,1\"",  "\"a#b\"",   "true",      "null",
      "[]",        "{}",        "[1]",       "\"2#max_depth=1\"",
      "-0.0",      "1e308",     "\"\"",      "12345678901234567890",
      "-7",        "\"p1\"",    "7",         "{\"a\":1}"};
  constexpr size_t kMemberCount = sizeof kMembers / sizeof kMembers[0];
  constexpr size_t kValueCount = sizeof kValues / sizeof kValues[0];
  std::string points;
  std::string point;
  for (size_t i = 0; i + 1 < size; i += 2) {
    if (data[i] == 0xFF) {  // next point
      points += (points.empty() ? "" : ", ") + ("{" + point + "}");
      point.clear();
      continue;
    }
    point += (point.empty() ? "" : ", ") + std::string("\"") + kMembers[data[i] % kMemberCount] +
             "\": " + kValues[data[i + 1] % kValueCount];
  }
  points += (points.empty() ? "" : ", ") + ("{" + point + "}");
  const char* const names[] = {"\"p1\"", "7", "[\"p1\"]", "\"p2\""};
  const std::string name = size > 0 ? names[data[0] % 4] : names[0];
  return "{\"p1\": {\"taskName\": " + name + ", \"points\": [" + points + "]}}";
}

bool isWholeNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return *end == '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;
  if (size == 0) return 0;
  static const char* const kTasks[] = {"p1", "", "7", "x"};
  const uint8_t selector = data[0];
  const std::string text = (selector & 0x80) != 0
                               ? builtStore(data + 1, size - 1)
                               : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  target.scratch.writeStore(text);

  const int code = target.app->readTaskFile(kTasks[selector % 4]);
  if (code < 0 || code > 4) std::abort();
  std::list<std::string> queue = target.app->queuedNodes();
  for (const std::string& node : queue) {
    std::string field;
    if (!SortieClerk::getWord(node, 5, field)) std::abort();
    for (int index = 1; index <= 4; ++index) {
      SortieClerk::getWord(node, index, field);
      if (!isWholeNumber(field)) std::abort();
    }
  }
  while (!queue.empty()) {
    const std::string node = SortieClerk::getNode(queue);
    target.app->sendNode(node, queue);
  }
  target.harness->ClearPostings();
  return 0;
}
