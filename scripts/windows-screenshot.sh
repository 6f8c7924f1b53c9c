#!/usr/bin/env bash
# The README's picture of the editor on Windows: the Windows module loaded by
# the cross-built test host under wine, its editor opened in a child window
# below a host toolbar (about line shown), captured from the window by BitBlt.
#   scripts/windows-screenshot.sh [OUT.png]   (default docs/editor-windows.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=$(realpath -m "${1:-docs/editor-windows.png}")
mkdir -p "$(dirname "$out")"
bash scripts/setup.sh
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" >/dev/null
cmake --build build-win -j "$(nproc)" --target nq_win_editor_tests

export WINEPREFIX=$root/build-win/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
source scripts/xvfb.sh
xvfb_pid=
cleanup() {
  wineserver -k 2>/dev/null || true
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
start_xvfb
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  wine wineboot --init >/dev/null 2>&1
fi
# No Linux render named: the test takes the picture and skips the comparison.
NQ_LINUX_EDITOR_PNG= NQ_EDITOR_SCREENSHOT=$out \
  wine build-win/tests/nq_win_editor_tests.exe --gtest_filter=WindowsEditor.DrawsInTheHostWindowWithTheLinuxLayout
echo "wrote $out"
