#!/usr/bin/env bash
# Builds and runs the benchmarks, and writes bench/results.md: ns per stereo
# frame of process() at 48 kHz for each scenario and block size, with the
# ratios the engine is held to.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh build-bench -DNQ_BUILD_BENCH=ON -DNQ_BUILD_TESTS=OFF -DNQ_BUILD_TOOLS=OFF
out=build-bench/bench.json
./build-bench/bench/nq_bench --benchmark_repetitions="${REPETITIONS:-5}" \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json "$@"
python3 scripts/bench-table.py "$out" "${BENCH_LABEL:-Linux x86_64, $(nproc) cores}" > bench/results.md
cat bench/results.md
