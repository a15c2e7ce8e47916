// The text of a failed system call: "operation: system's text".
#pragma once

#include <cstring>
#include <string>

namespace DUNE {
namespace Network {

inline std::string systemError(const char* operation, int error_number) {
  return std::string(operation) + ": " + std::strerror(error_number);
}

// Stores `text` in *error when the caller asked for it; returns false for `return fail(...)`.
inline bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// The same for calls that return a byte count: -1.
inline long failCount(std::string* error, const std::string& text) {
  fail(error, text);
  return -1;
}

}  // namespace Network
}  // namespace DUNE
