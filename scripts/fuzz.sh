#!/usr/bin/env bash
# The fuzzers (libFuzzer, clang, AddressSanitizer + UndefinedBehaviorSanitizer).
#   scripts/fuzz.sh                    CI: a fixed number of runs of each, from the
#                                      repository's corpus; what they find is not kept
#   scripts/fuzz.sh SECONDS [NAME...]  each fuzzer (or the named ones) for SECONDS,
#                                      one after the other; the corpus grows in the
#                                      build tree and is reused by the next run
# Inputs that break a property or crash are written to build-fuzz/artifacts/NAME/;
# to keep one as a regression case, copy it into fuzz/corpus/NAME/.
# FUZZ_BUILD_DIR names the build tree (default build-fuzz).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dir=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${1:-}
shift || true
names=("$@")
((${#names[@]})) || names=(state process paramtext uidesc preset)
# Runs of each fuzzer in CI: about a minute each on two cores.
declare -A ciRuns=([state]=30000 [process]=1500 [paramtext]=500000 [uidesc]=2000 [preset]=5000)

bash scripts/setup.sh
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DNQ_SANITIZE=address,undefined \
  -DNQ_BUILD_FUZZERS=ON -DNQ_BUILD_TESTS=OFF -DNQ_BUILD_TOOLS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target nq_fuzzers

failed=0
summary=()
for name in "${names[@]}"; do
  artifacts="$dir/artifacts/$name"
  log="$dir/logs/$name.log"
  mkdir -p "$artifacts" "$dir/logs"
  if [[ -z $seconds ]]; then
    # New inputs go to a scratch folder, so every CI run starts from the same corpus.
    work="$dir/ci-corpus/$name"
    rm -rf "$work"
    limit=(-runs="${ciRuns[$name]}" -seed=1)
  else
    work="$dir/corpus/$name"
    limit=(-max_total_time="$seconds")
  fi
  mkdir -p "$work"
  echo "-- $name"
  status=0
  NQ_FUZZ_REPORT=1 LSAN_OPTIONS=suppressions="$root/tests/lsan.supp" "$dir/fuzz/nq_fuzz_$name" "${limit[@]}" -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  peak=$(sed -n 's/^largest output magnitude: //p' "$log" | tail -n 1)
  line="$name: ${runs:-?} runs, ${rate:-?} per second, corpus $(find "$work" -type f | wc -l) new + $(find "fuzz/corpus/$name" -type f | wc -l) seed inputs${peak:+, largest output $peak}"
  if ((status != 0)); then
    failed=1
    line+=" -- FAILED (status $status): see $log"
    grep -m 5 -E "property broken|ERROR|runtime error|Test unit written" "$log" || true
  fi
  echo "$line"
  summary+=("$line")
done

echo "== fuzzing summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
