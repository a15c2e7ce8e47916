#!/usr/bin/env bash
# Configures and builds the suite into build/ (programs in build/bin/): everything, or only the
# targets named as arguments. Run again after a change: only what is stale is rebuilt.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" ${1:+--target "$@"}
