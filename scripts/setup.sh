#!/usr/bin/env bash
# Installs everything the project builds and tests with (Debian 12, as root).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  juce-modules-source-data
  libgtest-dev libgmock-dev libbenchmark-dev
  # Correctly rounded references for the accuracy test of the engine's own math.
  libmpfr-dev
  libsndfile1-dev libsamplerate0-dev libcli11-dev libcairo2-dev libfontconfig-dev
  # The editor: cairo and pango drawing, xcb windows, the UI description's JSON
  # parser (header-only, also used by the Windows build), the editor's typeface.
  libpango1.0-dev libxcb1-dev nlohmann-json3-dev fonts-roboto-unhinted
  # A virtual X server and synthetic input for the tests of real windows.
  xvfb xauth libxcb-xtest0-dev xdotool
  # The LV2 edition: LV2's headers and vocabularies, lilv for its tests and
  # the lv2ls/lv2info/lv2apply tools, sord_validate to check its Turtle files;
  # serd, with which both editions' panels read LV2 preset bundles.
  lv2-dev liblilv-dev libsuil-dev lilv-utils sordi libserd-dev
  # Its editor as a GTK 3 widget too, for GTK 3 hosts without suil's X11 wrapper.
  libgtk-3-dev
  # Release archives and installers: the Windows setup program, the Debian
  # package's dependencies and its check.
  zip nsis dpkg-dev lintian
  # Exit-order tests of the module also run under valgrind.
  valgrind
  clang clang-format libclang-rt-14-dev
  # The Windows module: cross compiler, wine to run its tests, a PE reader for its checks.
  g++-mingw-w64-x86-64-posix wine wine64 python3-pefile
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
