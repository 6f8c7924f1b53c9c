#!/usr/bin/env bash
# The Windows module: cross-built with mingw-w64 into build-win and tested under
# wine. Checks its exports, imports and version resource, runs the test programs,
# and compares a render with the Linux module's render of the same scenario.
#   scripts/test-windows.sh [LINUX_BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
start=$SECONDS
# Debian's interpreter, which has Debian's pefile.
python=/usr/bin/python3

echo "== windows: cross-build"
bash scripts/build.sh build-win -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake"
module=build-win/VST3/NQ_VELAROHall.vst3/Contents/x86_64-win/NQ_VELAROHall.vst3

# The Linux side of the render comparison: the Linux build tree named on the
# command line (test.sh passes its own), else build-winref with only what it needs.
linux=${1:-build-winref}
if [[ ! -f $linux/CMakeCache.txt ]]; then
  cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNQ_BUILD_TOOLS=OFF >/dev/null
fi
targets=(nq_render_scenario editorsnapshot snapshots moduleinfo_json)
cmake --build "$linux" -j "$(nproc)" --target "${targets[@]}"
# The host browsers' snapshots are the same pictures on both platforms; the
# cross build cannot run the renderer, so the Windows bundle takes the Linux ones.
mkdir -p build-win/VST3/NQ_VELAROHall.vst3/Contents/Resources/Snapshots
cp "$linux"/VST3/NQ_VELAROHall.vst3/Contents/Resources/Snapshots/*.png \
  build-win/VST3/NQ_VELAROHall.vst3/Contents/Resources/Snapshots/
built=$SECONDS

# A prefix of our own in the build folder, set up once; no Mono or Gecko prompts.
export WINEPREFIX=$root/build-win/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The editor's window tests need a display: a virtual X server of our own.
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

echo "== windows: the bundle's moduleinfo.json, from the module loaded as Windows loads it"
wine build-win/tools/moduleinfo/moduleinfo.exe build-win/VST3/NQ_VELAROHall.vst3 \
  build-win/VST3/NQ_VELAROHall.vst3/Contents/Resources/moduleinfo.json
# The build's bundle is what users get: the same resources as the Linux one.
if ! diff <(cd "$linux/VST3/NQ_VELAROHall.vst3/Contents/Resources" && find . | LC_ALL=C sort) \
  <(cd build-win/VST3/NQ_VELAROHall.vst3/Contents/Resources && find . | LC_ALL=C sort); then
  echo "windows: the bundle's resources differ from the Linux bundle's" >&2
  exit 1
fi

echo "== windows: exports, imports and version resource"
x86_64-w64-mingw32-objdump -p "$module" |
  sed -n -e 's/^\tDLL Name: /  imports /p' -e '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[ *[0-9]*\] /  exports /p'
"$python" scripts/check-windows-module.py "$module" source/version.h "$WINEPREFIX/drive_c/windows/system32"

echo "== windows: render compared with the Linux module's (bit for bit)"
"$linux/tests/nq_render_scenario" "$linux/VST3/NQ_VELAROHall.vst3" \
  build-win/render-linux.f64 build-win/render-linux.state
wine build-win/tests/nq_render_scenario.exe build-win/VST3/NQ_VELAROHall.vst3 \
  build-win/render-windows.f64 build-win/render-windows.state
"$python" scripts/compare-render.py build-win/render-linux.f64 build-win/render-linux.state \
  build-win/render-windows.f64 build-win/render-windows.state 0

echo "windows: cross and reference builds $((built - start)) s; wine set-up, checks and render $((SECONDS - built)) s"
echo "== windows: test programs under wine"
# The editor's layout is compared with the Linux module's headless render of the
# same state (defaults, about line shown).
export NQ_LINUX_EDITOR_PNG=$root/build-win/editor-linux.png
"$linux/tools/editorsnapshot/editorsnapshot" "$linux/VST3/NQ_VELAROHall.vst3/Contents/Resources" \
  "$NQ_LINUX_EDITOR_PNG" --about
export NQ_EDITOR_SCREENSHOT=$root/build-win/editor-windows.png
ctest --test-dir build-win --output-on-failure -j "$(nproc)"

echo "== windows: the editor at the window's DPI, the host sending no content scale"
# 144 and 168 dpi are 150 % and 175 %: the design size 660 x 440 times that.
dpiKey='HKCU\Control Panel\Desktop'
for case in "144 990 660" "168 1155 770"; do
  read -r dpi width height <<<"$case"
  wine reg add "$dpiKey" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -w
  wine build-win/tests/nq_win_dpi.exe build-win/VST3/NQ_VELAROHall.vst3 "$width" "$height"
done
wine reg add "$dpiKey" /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
wineserver -w
