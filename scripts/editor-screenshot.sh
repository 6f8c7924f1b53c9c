#!/usr/bin/env bash
# The README's pictures of the editor on Linux: nq-editorhost opens the built
# bundle's editor in an X11 window on a private Xvfb, as a host does, and the
# window's pixels are read back from the X server.
#   scripts/editor-screenshot.sh [BUILD_DIR]    (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
cd "$root"
cmake -S . -B "$build" -G Ninja -DNQ_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" --target nq-editorhost -j 2
for scale in 1 2; do
  out=docs/editor-linux.png
  [[ $scale == 1 ]] || out=docs/editor-linux-${scale}x.png
  bash scripts/with-xvfb.sh "$build/tools/nq-editorhost" --scale "$scale" --screenshot "$out"
  echo "wrote $out"
done
