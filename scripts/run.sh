#!/usr/bin/env bash
# Set-up, build, install the bundle to ~/.vst3, then the main job through the
# bundle as a host loads it: the demo render and a measurement of the reverb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh build -DNQ_BUILD_TESTS=OFF
cmake --install build >/dev/null
echo "bundle: $root/build/VST3/NQ_VELAROHall.vst3 (installed to ~/.vst3)"
./build/tools/vst3info build/VST3/NQ_VELAROHall.vst3

out=$root/build/demo
mkdir -p "$out"
echo
echo "== demo: a dry signal rendered with the default settings"
./build/tools/velaro demo --out "$out"
echo
echo "== analysis: reverberation times per octave band at the default settings"
./build/tools/velaro analyze --plot "$out/analysis.png" --ir "$out/impulse.wav"
echo
echo "dry and wet WAVs:  $out/dry.wav  $out/wet.wav"
echo "impulse response:  $out/impulse.wav"
echo "decay plot (PNG):  $out/analysis.png"
