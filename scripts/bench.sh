#!/usr/bin/env bash
# The bench in one command: installs the missing packages, builds what is missing or stale, then
# runs the whole bench mission under the launcher until Ctrl-C. The programs' files (origin
# file, plan store, log tree, outputs) go to a run folder under runs/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
mission="${1:-$top/missions/bench.moos}"
bash "$top/scripts/setup.sh"
echo "bench: building the bench's programs"
bash "$top/scripts/build.sh" bench_programs
run_dir="$top/runs/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$run_dir"
cd "$run_dir"
echo "bench: running $mission in $run_dir"
exec "$top/build/bin/pAntler" "$mission"
