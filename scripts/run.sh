#!/usr/bin/env bash
# Set-up, build, install the bundle to ~/.vst3 and show what a host will find in it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh build -DNQ_BUILD_TESTS=OFF
cmake --install build >/dev/null
echo "bundle: $root/build/VST3/NQ_VELAROHall.vst3 (installed to ~/.vst3)"
./build/tools/vst3info build/VST3/NQ_VELAROHall.vst3
