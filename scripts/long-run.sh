#!/usr/bin/env bash
# The long run: HOURS of audio (default 24) at 44.1 and 192 kHz through the
# processor at its most resonant settings, with bursts and silences. Prints a
# summary; fails when the output was not finite, left its limit, or a tail did
# not die away. Not part of the test suite: it runs far longer.
#   scripts/long-run.sh [HOURS] [more nq_long_run options, e.g. --rates 48000]
# BUILD_DIR names the Release build tree to use (default build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
hours=${1:-24}
shift || true
dir=${BUILD_DIR:-build}

bash scripts/setup.sh
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j "$(nproc)" --target nq_long_run

start=$(date +%s)
"$dir/tests/nq_long_run" --hours "$hours" "$@"
echo "long run: $(($(date +%s) - start)) s of wall time"
