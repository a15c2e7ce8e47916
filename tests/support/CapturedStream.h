// A stdio stream that writes into memory, for handing to code that prints: text() returns
// everything written so far.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {

class CapturedStream {
 public:
  CapturedStream() : file(open_memstream(&data, &size)) {}
  ~CapturedStream() {
    if (file != nullptr) std::fclose(file);
    std::free(data);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* stream() { return file; }
  std::string text() {
    std::fflush(file);
    return std::string(data, size);
  }
  // The text written since the last call of take().
  std::string take() {
    const std::string all = text();
    const std::string fresh = all.substr(taken);
    taken = all.size();
    return fresh;
  }

 private:
  char* data = nullptr;
  size_t size = 0;
  std::FILE* file;
  size_t taken = 0;
};

}  // namespace testsupport
