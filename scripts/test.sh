#!/usr/bin/env bash
# The whole test suite, set-up included (the missing packages are installed first):
#   1. the normal build: unit, process and fuzz-driver tests;
#   2. the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the fuzz targets under libFuzzer (clang), each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-15}

bash scripts/setup.sh

# Every build fails on a compiler warning.
werror=-DWARNINGS_AS_ERRORS=ON

echo "== build and test (build/)"
cmake -S . -B build "$werror" >/dev/null
bash scripts/build.sh >/dev/null
ctest --test-dir build -j"$jobs" --output-on-failure

echo "== unit tests under ASan+UBSan (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF "$werror" >/dev/null
cmake --build build-asan -j"$jobs" --target unit_tests >/dev/null
ctest --test-dir build-asan -j"$jobs" -L unit --output-on-failure

echo "== fuzz targets under libFuzzer (build-fuzz/)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DUSE_LIBFUZZER=ON -DBUILD_BENCHMARKS=OFF -DFUZZ_SECONDS="$fuzz_seconds" "$werror" >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzzers >/dev/null
ctest --test-dir build-fuzz -j"$jobs" -L fuzz --output-on-failure
