#!/usr/bin/env bash
# Renders the pictures the README shows from the built bundle's own UI
# description, headless: docs/editor.png and docs/editor-2x.png (the editor at
# 100 % and 200 %), and docs/preset-menu.png and docs/preset-menu-2x.png (the
# preset menu open, a factory preset loaded, a few presets of the user's).
#   scripts/docs-images.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build}
cmake --build "$build" --target editorsnapshot bundle-resources NQ_VELAROHall factory_presets >/dev/null
mkdir -p docs
snapshot="$build/tools/editorsnapshot/editorsnapshot"
resources="$build/VST3/NQ_VELAROHall.vst3/Contents/Resources"
"$snapshot" "$resources" docs/editor.png
"$snapshot" "$resources" docs/editor-2x.png --scale 2

# The user's presets for the menu's picture: factory presets saved under names
# of their own, as a user keeps variations.
mine=$(mktemp -d)
trap 'rm -rf "$mine"' EXIT
while IFS='|' read -r from name; do
  cp "$build/presets/$from.vstpreset" "$mine/$name.vstpreset"
done <<'NAMES'
Vocal Hall|Ballad Vocal
Drum Room|Snare Room
Strings Hall|Cello Section
Cathedral|Choir Loft
Chamber|Piano Chamber
Wash 8s|Pad Wash
Dark Hall|Brass Hall
Long Ambience|Film Ambience
NAMES
for scale in 1 2; do
  out=docs/preset-menu.png
  [[ $scale = 2 ]] && out=docs/preset-menu-2x.png
  "$snapshot" "$resources" "$out" --scale "$scale" --presets "$mine" --preset "Concert Hall" --menu
done
echo "docs/editor.png docs/editor-2x.png docs/preset-menu.png docs/preset-menu-2x.png"
