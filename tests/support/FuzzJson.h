// JSON objects built from fuzz input, two bytes per member (a name and a value, each picked
// from the caller's lists), so that random bytes also reach the member checks and range checks
// behind a parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

template <size_t NameCount, size_t ValueCount>
std::string objectFromBytes(const uint8_t* data, size_t size, const char* const (&names)[NameCount],
                            const char* const (&values)[ValueCount]) {
  std::string text = "{";
  for (size_t i = 0; i + 1 < size; i += 2) {
    if (i > 0) text += ", ";
    text +=
        std::string("\"") + names[data[i] % NameCount] + "\": " + values[data[i + 1] % ValueCount];
  }
  return text + "}";
}

}  // namespace fuzzsupport
