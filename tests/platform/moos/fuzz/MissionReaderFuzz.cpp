// Any text as a mission file: the reader answers every question without crashing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "moos/ProcessConfigReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CProcessConfigReader reader;
  reader.SetText(text);
  reader.EnableVerbatimQuoting(size % 2 == 0);
  std::string value;
  double number = 0;
  float single = 0;
  int whole = 0;
  bool flag = false;
  for (const char* key : {"ServerHost", "ServerPort", "AppTick", "", "=", "{", "}"}) {
    reader.GetValue(key, value);
    reader.GetValue(key, number);
    reader.GetValue(key, single);
    reader.GetValue(key, whole);
    reader.GetValue(key, flag);
  }
  // Ask for every block name the text could hold, and for a key in each.
  STRING_LIST lines;
  size_t at = 0;
  while ((at = text.find('=', at)) != std::string::npos) {
    size_t end = text.find('\n', at);
    std::string name = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    reader.GetConfiguration(name, lines);
    reader.GetConfigurationParam(name, "AppTick", value);
    ++at;
  }
  reader.GetConfiguration("ANTLER", lines);
  return 0;
}
