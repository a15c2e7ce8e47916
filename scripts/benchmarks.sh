#!/usr/bin/env bash
# Builds and runs every benchmark under benchmarks/ (binaries in build/benchmarks/) and prints the figures.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/build.sh" >/dev/null
for program in "$top"/build/benchmarks/*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program"
done
