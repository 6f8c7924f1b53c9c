#!/usr/bin/env bash
# Renders the pictures the README shows from the built bundle's own UI
# description: docs/editor.png and docs/editor-2x.png (the editor at 100 % and
# 200 %, headless).
#   scripts/docs-images.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build}
cmake --build "$build" --target editorsnapshot bundle-resources NQ_VELAROHall >/dev/null
mkdir -p docs
"$build/tools/editorsnapshot/editorsnapshot" "$build/VST3/NQ_VELAROHall.vst3/Contents/Resources" docs/editor.png
"$build/tools/editorsnapshot/editorsnapshot" "$build/VST3/NQ_VELAROHall.vst3/Contents/Resources" docs/editor-2x.png \
  --scale 2
echo "docs/editor.png docs/editor-2x.png"
