#!/usr/bin/env bash
# Builds and runs the benchmarks, and writes bench/results.md.
#
#   scripts/bench.sh [BENCHMARK OPTIONS]
#     ns per stereo frame of process() at 48 kHz for each scenario and block
#     size, with the ratios the engine is held to (Google Benchmark).
#   scripts/bench.sh --baseline [REV]
#     first, side by side in one run: the modules built from this tree and from
#     REV (default 35d88a8), loaded as a host loads them, scenario after
#     scenario in turn, and this tree's Windows module under wine; then the
#     table above; and the session model (nq_bench_session) on both modules.
#     REV is exported (git archive) into build-bench-base; no checkout or
#     worktree is touched. REPS sets the repetitions (default 15), SESSION_REPS
#     those of the session model (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh

baseline=""
if [[ ${1:-} == --baseline ]]; then
  shift
  baseline=35d88a8
  if [[ $# -gt 0 && $1 != -* ]]; then
    baseline=$1
    shift
  fi
fi

bash scripts/build.sh build-bench -DNQ_BUILD_BENCH=ON -DNQ_BUILD_TESTS=OFF -DNQ_BUILD_TOOLS=OFF
label="${BENCH_LABEL:-Linux x86_64, $(nproc) cores}"

sideBySide=""
if [[ -n $baseline ]]; then
  sha=$(git rev-parse --verify "$baseline^{commit}")
  base=build-bench-base
  if [[ ! -f $base/rev || $(cat "$base/rev") != "$sha" ]]; then
    rm -rf "$base"
    mkdir -p "$base/src"
    git archive "$sha" | tar -x -C "$base/src"
    echo "$sha" > "$base/rev"
  fi
  cmake -S "$base/src" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DNQ_BUILD_TESTS=OFF -DNQ_BUILD_TOOLS=OFF >/dev/null
  cmake --build "$base/build" -j "$(nproc)" --target NQ_VELAROHall
  bash scripts/build.sh build-bench-win -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DNQ_BUILD_BENCH=ON -DNQ_BUILD_TESTS=OFF

  reps=${REPS:-15}
  sideBySide=build-bench/side-by-side.tsv
  ./build-bench/bench/nq_bench_modules --reps "$reps" \
    "baseline=$base/build/VST3/NQ_VELAROHall.vst3" "current=build-bench/VST3/NQ_VELAROHall.vst3" > "$sideBySide"
  export WINEPREFIX=$root/build-bench-win/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'wineserver -k 2>/dev/null || true' EXIT
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    wine wineboot --init >/dev/null 2>&1
  fi
  wine build-bench-win/bench/nq_bench_modules.exe --reps "$reps" \
    "windows=build-bench-win/VST3/NQ_VELAROHall.vst3" | tr -d '\r' |
    sed 's/\tcopy\t/\tcopy-windows\t/' >> "$sideBySide"
  session=build-bench/session.tsv
  ./build-bench/bench/nq_bench_session --reps "${SESSION_REPS:-3}" presets/factory-presets.tsv \
    "baseline=$base/build/VST3/NQ_VELAROHall.vst3" "current=build-bench/VST3/NQ_VELAROHall.vst3" > "$session"
fi

out=build-bench/bench.json
./build-bench/bench/nq_bench --benchmark_repetitions="${REPETITIONS:-5}" \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json "$@"
{
  if [[ -n $sideBySide ]]; then
    python3 scripts/bench-table.py --side-by-side "$sideBySide" "$label" "$baseline ($sha)"
    python3 scripts/bench-table.py --session "$session"
  fi
  python3 scripts/bench-table.py "$out" "$label"
} > bench/results.md
cat bench/results.md
