// Stand-alone replay driver for fuzz targets when libFuzzer is not linked (cmake/Fuzz.cmake):
// feeds the target a fixed sequence of pseudo-random inputs (lengths 0..4096), so every build
// exercises the parser.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  std::mt19937 rng(12345);
  std::vector<uint8_t> input;
  for (long i = 0; i < runs; ++i) {
    size_t length = rng() % 4097;
    if (i % 4 == 0) length %= 64;  // many short inputs: headers and truncations
    input.resize(length);
    for (auto& byte : input) byte = static_cast<uint8_t>(rng());
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("fuzz driver: %ld inputs, no crash\n", runs);
  return 0;
}
