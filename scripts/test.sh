#!/usr/bin/env bash
# Set-up, then the whole test suite: format check, the Release suite, the suite
# under AddressSanitizer + UndefinedBehaviorSanitizer, the concurrency tests
# under ThreadSanitizer, the Windows module under wine, and the fuzzers. The
# editor's window tests (label x11) are part of both suites; each starts a
# private Xvfb of its own (scripts/with-xvfb.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh

echo "== format check"
git ls-files -- 'source/*.h' 'source/*.cpp' 'sdk/*.h' 'sdk/*.cpp' 'tests/*.h' 'tests/*.cpp' \
  'tools/*.h' 'tools/*.cpp' 'lv2/*.h' 'lv2/*.cpp' 'bench/*.cpp' 'vstgui4/*.h' 'vstgui4/*.cpp' 'fuzz/*.h' 'fuzz/*.cpp' |
  xargs -r clang-format --dry-run -Werror

echo "== release build and tests"
bash scripts/build.sh build -DNQ_BUILD_TESTS=ON -DNQ_BUILD_TOOLS=ON
ctest --test-dir build --output-on-failure -j "$(nproc)" -LE package

echo "== address + undefined-behaviour sanitizers"
bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNQ_SANITIZE=address,undefined -DNQ_BUILD_TESTS=ON -DNQ_BUILD_TOOLS=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions="$root/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

echo "== thread sanitizer (concurrency tests)"
# Only the concurrency tests are built for this one.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNQ_SANITIZE=thread -DNQ_BUILD_TESTS=ON \
  -DNQ_BUILD_TOOLS=OFF >/dev/null
cmake --build build-tsan -j "$(nproc)" --target nq_concurrency_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -L concurrency

echo "== windows module (mingw-w64 cross-build, tested under wine)"
bash scripts/test-windows.sh build

echo "== release archives and installers (from the build and build-win trees above)"
bash scripts/package.sh build build-win
ctest --test-dir build --output-on-failure -L package

echo "== fuzzers (libFuzzer, a fixed number of runs each; the corpora also ran above as tests)"
bash scripts/fuzz.sh
