#!/usr/bin/env bash
# Release archives: the Linux bundle and the Windows module, each with the
# factory presets, an install text, the licence and checksums, in dist/.
#   scripts/package.sh [LINUX_BUILD_DIR [WINDOWS_BUILD_DIR]]   (default: build build-win)
# Existing Release build trees are reused as they are (CI's own); missing ones
# are configured with the project's defaults, as the test scripts would make
# them, and only what the archives need is built. The Windows module's
# moduleinfo.json is made by loading that module under wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
linux=${1:-build}
windows=${2:-build-win}

version=$(sed -n 's/^#define NQ_VERSION_STR "\(.*\)"$/\1/p' source/version.h)
vendor=$(sed -n 's/^#define NQ_VENDOR "\(.*\)"$/\1/p' source/version.h)
product=$(sed -n 's/^#define NQ_PLUGIN_NAME "\(.*\)"$/\1/p' source/version.h)
bundle=NQ_VELAROHall.vst3
base=nq-velaro-hall-$version
# Fixed times, owners and order, so the same build gives the same archives.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

# A tree made for another purpose (sanitizers, debugging) is no release.
check_release_tree() {
  local dir=$1
  grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$dir/CMakeCache.txt" ||
    { echo "package: $dir is not a Release build; name another folder" >&2; exit 1; }
  if grep -q '^NQ_SANITIZE:STRING=.\+' "$dir/CMakeCache.txt"; then
    echo "package: $dir is built with sanitizers; name another folder" >&2; exit 1
  fi
}

echo "== package: Linux bundle and factory presets ($linux)"
if [[ ! -f $linux/CMakeCache.txt ]]; then
  cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
check_release_tree "$linux"
cmake --build "$linux" -j "$(nproc)" --target NQ_VELAROHall moduleinfo_json factory_presets lv2 velaro

echo "== package: Windows module ($windows)"
if [[ ! -f $windows/CMakeCache.txt ]]; then
  cmake -S . -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" >/dev/null
fi
check_release_tree "$windows"
cmake --build "$windows" -j "$(nproc)" --target NQ_VELAROHall moduleinfo

presets=()
while IFS= read -r -d '' f; do presets+=("$(basename "$f")"); done \
  < <(find "$linux/presets" -maxdepth 1 -name '*.vstpreset' -print0 | LC_ALL=C sort -z)
((${#presets[@]})) || { echo "package: no presets in $linux/presets" >&2; exit 1; }

stage=$root/dist/stage
rm -rf "$stage"
mkdir -p "$stage"
trap 'rm -rf "$stage"; wineserver -k 2>/dev/null || true' EXIT

# The install text's list of contents, which the archive test reads back:
# entries two spaces in, the files of a folder six spaces in.
contents() {
  local sep=$1 bundle_dir=$2 preset_dir=$3
  printf '  %-48s the plug-in, a VST 3 bundle\n' "$bundle_dir$sep"
  printf '  %-48s the factory presets:\n' "$preset_dir$sep"
  for p in "${presets[@]}"; do printf '      %s\n' "$p"; done
  printf '  %-48s this text\n' INSTALL.txt
  printf '  %-48s the licence\n' LICENSE.txt
  printf '  %-48s SHA-256 checksums of every other file\n' SHA256SUMS
}

# Every file's checksum from the archive's top folder, then fixed times and modes.
finish_folder() {
  local dir=$1
  (cd "$dir" && find . -type f ! -name SHA256SUMS -printf '%P\0' | LC_ALL=C sort -z |
    xargs -0 sha256sum >SHA256SUMS)
  chmod -R u=rwX,go=rX "$dir"
  find "$dir" -exec touch -h -d "@$epoch" {} +
}

#--- Linux: vst3/ has the layout of ~/.vst3, so one copy installs everything.
lin=$stage/$base-linux-x86_64
mkdir -p "$lin/vst3/presets/$vendor/$product"
cp -R "$linux/VST3/$bundle" "$lin/vst3/"
cp "$linux/presets/"*.vstpreset "$lin/vst3/presets/$vendor/$product/"
cp LICENSE "$lin/LICENSE.txt"
# The LV2 edition, for hosts that load no VST 3; lv2/ has the layout of ~/.lv2.
lv2_bundle=nq-velaro-hall.lv2
mkdir -p "$lin/lv2"
cp -R "$linux/LV2/$lv2_bundle" "$lin/lv2/"
{
  cat <<EOF
$product $version for Linux (x86_64), VST 3 and LV2

Contents
EOF
  contents / "vst3/$bundle" "vst3/presets/$vendor/$product"
  printf '  %-48s the plug-in as LV2, with its presets\n' "lv2/$lv2_bundle/"
  cat <<EOF

Install for your user
  The vst3 folder has the layout of ~/.vst3, where hosts look for VST 3
  plug-ins and their presets; copy its contents there:
      mkdir -p ~/.vst3 && cp -R vst3/. ~/.vst3/
  The plug-in is then ~/.vst3/$bundle and the presets are in
  ~/.vst3/presets/$vendor/$product/.

  For hosts that load LV2 (Audacity, Qtractor, Ardour), also
      mkdir -p ~/.lv2 && cp -R lv2/. ~/.lv2/

Install for every user of the computer (as root)
      cp -R vst3/$bundle /usr/lib/vst3/
      cp -R lv2/$lv2_bundle /usr/lib/lv2/
      mkdir -p "/usr/share/vst3/presets/$vendor"
      cp -R "vst3/presets/$vendor/$product" "/usr/share/vst3/presets/$vendor/"

Check the files
      sha256sum -c SHA256SUMS

The presets appear in the host's preset browser for $product. Their Mix
is voiced for use as an insert; on a send, set Mix to 100 %.
EOF
} >"$lin/INSTALL.txt"
finish_folder "$lin"

#--- Windows: VST3/ goes to Common Files\VST3, "VST3 Presets"/ to Documents.
win=$stage/$base-windows-x64
mkdir -p "$win/VST3" "$win/VST3 Presets/$vendor/$product"
cp -R "$windows/VST3/$bundle" "$win/VST3/"
cp "$linux/presets/"*.vstpreset "$win/VST3 Presets/$vendor/$product/"
# The snapshot images are rendered by the Linux build only; the pictures are
# the same for both modules.
shots=$linux/VST3/$bundle/Contents/Resources/Snapshots
if [[ -d $shots && ! -d $win/VST3/$bundle/Contents/Resources/Snapshots ]]; then
  cp -R "$shots" "$win/VST3/$bundle/Contents/Resources/"
fi

# moduleinfo.json of the Windows module, made by loading it as Windows does.
export WINEPREFIX=$root/$windows/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[[ $windows = /* ]] && WINEPREFIX=$windows/wineprefix
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  wine wineboot --init >/dev/null 2>&1
fi
rel_win=$(realpath --relative-to="$root" "$win")
wine "$windows/tools/moduleinfo/moduleinfo.exe" "$rel_win/VST3/$bundle" \
  "$rel_win/VST3/$bundle/Contents/Resources/moduleinfo.json"

crlf() { sed 's/$/\r/'; }
crlf <LICENSE >"$win/LICENSE.txt"
{
  cat <<EOF
$product $version for Windows (64-bit), VST 3

Contents
EOF
  contents '\' "VST3\\$bundle" "VST3 Presets\\$vendor\\$product"
  cat <<EOF

Install
  1. Copy the folder VST3\\$bundle into
         C:\\Program Files\\Common Files\\VST3\\
     where every VST 3 host looks for plug-ins.
  2. Copy the folder "VST3 Presets\\$vendor" into your Documents\\VST3 Presets\\
     folder (make it if there is none), so that the presets are in
         Documents\\VST3 Presets\\$vendor\\$product\\
     For every user of the computer, use C:\\ProgramData\\VST3 Presets\\ instead.

Check the files
  SHA256SUMS lists the SHA-256 checksum of every other file; in PowerShell,
      Get-FileHash -Algorithm SHA256 FILE
  shows the checksum of FILE (in capital letters) to compare with it.

The presets appear in the host's preset browser for $product. Their Mix
is voiced for use as an insert; on a send, set Mix to 100 %.
EOF
} | crlf >"$win/INSTALL.txt"
finish_folder "$win"

#--- The archives.
setup=$base-windows-x64-setup.exe
deb=nq-velaro-hall_${version}_amd64.deb
mkdir -p dist
rm -f "dist/$base-linux-x86_64.tar.gz" "dist/$base-windows-x64.zip" "dist/$setup" dist/nq-velaro-hall_*.deb \
  dist/SHA256SUMS
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
  -cf - "$base-linux-x86_64" | gzip -9n >"dist/$base-linux-x86_64.tar.gz"
(cd "$stage" && find "$base-windows-x64" -print0 | LC_ALL=C sort -z |
  xargs -0 zip -X -q -9 -D "$root/dist/$base-windows-x64.zip")

#--- The Windows setup program (NSIS), from the same files as the zip archive.
echo "== package: Windows setup program"
nsis=$stage/nsis
mkdir -p "$nsis"
crlf >"$nsis/README.txt" <<EOF
$product $version for Windows (64-bit), VST 3

Installed by its setup program
  C:\\Program Files\\Common Files\\VST3\\$bundle
      the plug-in, where every VST 3 host looks for it
  C:\\ProgramData\\VST3 Presets\\$vendor\\$product\\   (for all users)
  or Documents\\VST3 Presets\\$vendor\\$product\\         (for you only)
      the thirteen factory presets
  C:\\Program Files\\$vendor\\$product\\
      this text, the licence and the uninstaller

Let your host scan for new plug-ins; the presets appear in its preset browser
for $product. Their Mix is voiced for use as an insert; on a send, set Mix
to 100 %.

Remove $product in Settings, Apps (or Control Panel, Programs and
Features). Presets you saved yourself in the preset folder stay.
EOF
touch -d "@$epoch" "$nsis/README.txt"

# The lists of files to install and to remove, so that the uninstaller takes
# away exactly what the setup put there (paths inside the bundle as Windows
# writes them).
winpath() { printf '%s' "${1//\//\\}"; }
src=$win/VST3/$bundle
{
  echo '!macro InstallBundle'
  while IFS= read -r -d '' d; do
    printf '  SetOutPath "$COMMONFILES64\\VST3\\%s%s"\n' "$bundle" "$(winpath "${d#"$src"}")"
    while IFS= read -r -d '' f; do printf '  File "%s"\n' "$f"; done \
      < <(find "$d" -maxdepth 1 -type f -print0 | LC_ALL=C sort -z)
  done < <(find "$src" -type d -print0 | LC_ALL=C sort -z)
  echo '!macroend'
  echo '!macro RemoveBundle'
  while IFS= read -r -d '' f; do
    printf '  Delete "$COMMONFILES64\\VST3\\%s%s"\n' "$bundle" "$(winpath "${f#"$src"}")"
  done < <(find "$src" -type f -print0 | LC_ALL=C sort -z)
  while IFS= read -r -d '' d; do
    printf '  RMDir "$COMMONFILES64\\VST3\\%s%s"\n' "$bundle" "$(winpath "${d#"$src"}")"
  done < <(find "$src" -type d -print0 | LC_ALL=C sort -rz)
  echo '!macroend'
  echo '!macro InstallPresets DIR'
  echo '  SetOutPath "${DIR}"'
  for p in "${presets[@]}"; do printf '  File "%s"\n' "$win/VST3 Presets/$vendor/$product/$p"; done
  echo '!macroend'
  echo '!macro RemovePresets DIR'
  for p in "${presets[@]}"; do printf '  Delete "${DIR}\\%s"\n' "$p"; done
  echo '  RMDir "${DIR}"'
  echo '  RMDir "${DIR}\.."'
  echo '!macroend'
} >"$nsis/files.nsh"
IFS=. read -r vmajor vminor vpatch <<<"$version"
makensis -V2 -NOCD -DVERSION="$version" -DVERSION4="$vmajor.$vminor.$vpatch.0" -DVERSION_MAJOR="$vmajor" \
  -DVERSION_MINOR="$vminor" -DSTAGE="$win" -DREADME="$nsis/README.txt" -DFILES="$nsis/files.nsh" \
  -DOUTFILE="$root/dist/$setup" scripts/setup-windows.nsi

#--- The Debian package: the bundle, the presets and velaro where Debian's
# VST 3 and LV2 hosts and the shell look for them.
echo "== package: Debian package"
pkg=nq-velaro-hall
debroot=$stage/deb
docdir=$debroot/usr/share/doc/$pkg
mkdir -p "$debroot/DEBIAN" "$debroot/usr/lib/vst3" "$debroot/usr/share/vst3/presets/$vendor/$product" \
  "$debroot/usr/bin" "$debroot/usr/share/man/man1" "$docdir"
cp -R "$linux/VST3/$bundle" "$debroot/usr/lib/vst3/"
mkdir -p "$debroot/usr/lib/lv2"
cp -R "$linux/LV2/nq-velaro-hall.lv2" "$debroot/usr/lib/lv2/"
cp "$linux/presets/"*.vstpreset "$debroot/usr/share/vst3/presets/$vendor/$product/"
cp "$linux/tools/velaro" "$debroot/usr/bin/velaro"
gzip -9n <docs/velaro.1 >"$debroot/usr/share/man/man1/velaro.1.gz"
# Stripped as Debian strips (symbols and notes go; the code stays the same).
chmod -R u=rwX,go=rX "$debroot"
find "$debroot/usr/lib" -name '*.so' -exec chmod 0644 {} + \
  -exec strip --strip-unneeded --remove-section=.comment --remove-section=.note {} +
strip --remove-section=.comment --remove-section=.note "$debroot/usr/bin/velaro"
chmod 0755 "$debroot/usr/bin/velaro"
{
  cat <<EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: $product
Upstream-Contact: $vendor <support@merloq-soft.com>
Source: https://www.merloq-soft.com

Files: *
Copyright: 2026 $vendor
License: MERLOQ-Soft-licence
EOF
  sed -e 's/^$/./' -e 's/^/ /' LICENSE
  cat <<EOF

Files: usr/lib/vst3/$bundle/Contents/Resources/Roboto-*
Copyright: 2015 Google Inc.
License: Apache-2.0
 The editor's typeface, Roboto, from Debian's fonts-roboto-unhinted package.
 .
 On Debian systems, the complete text of the Apache License, Version 2.0,
 can be found in /usr/share/common-licenses/Apache-2.0.
EOF
} >"$docdir/copyright"
gzip -9n >"$docdir/changelog.gz" <<EOF
$pkg ($version) stable; urgency=medium

  * $product $version: the VST 3 plug-in, its thirteen factory presets and
    the velaro command-line host.

 -- $vendor <support@merloq-soft.com>  $(LC_ALL=C date -u -R -d "@$epoch")
EOF

# Dependencies from what the binaries link against.
shlibs=$stage/shlibs
mkdir -p "$shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: amd64\n' "$pkg" "$pkg" >"$shlibs/debian/control"
mapfile -t elves < <(cd "$debroot" && find usr -type f \( -name '*.so' -o -path usr/bin/velaro \) | LC_ALL=C sort)
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "${elves[@]/#/$debroot/}" | sed -n 's/^shlibs:Depends=//p')
[[ -n $depends ]] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# Installed-Size as dpkg-gencontrol counts it: KiB per file rounded up, one per folder.
size=$(cd "$debroot" && find usr \( -type f -printf '%s\n' \) -o \( -type d -printf '1024\n' \) |
  awk '{ total += int(($1 + 1023) / 1024) } END { print total }')
cat >"$debroot/DEBIAN/control" <<EOF
Package: $pkg
Version: $version
Architecture: amd64
Maintainer: $vendor <support@merloq-soft.com>
Installed-Size: $size
Depends: $depends
Section: non-free/sound
Priority: optional
Homepage: https://www.merloq-soft.com
Description: stereo hall reverb plug-in (VST 3)
 $product is a stereo hall reverb: the input is low-passed and delayed,
 diffused by two allpasses and fed to a sixteen-line feedback delay network
 whose decay follows the reverb time and the room size, with high-frequency
 damping. Nine automatable parameters; 32- and 64-bit processing.
 .
 This package holds the VST 3 plug-in for Linux hosts, its thirteen factory
 presets, and velaro, a command-line host that renders audio files through
 the reverb and measures reverberation times.
EOF
(cd "$debroot" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 0644 "$debroot/DEBIAN/control" "$debroot/DEBIAN/md5sums"
find "$debroot" -exec touch -h -d "@$epoch" {} +
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$debroot" "dist/$deb" >/dev/null

#--- Checksums of everything in dist/.
(cd dist && sha256sum "$base-linux-x86_64.tar.gz" "$base-windows-x64.zip" "$setup" "$deb" >SHA256SUMS)

echo "== package: dist/"
(cd dist && ls -l "$base-linux-x86_64.tar.gz" "$base-windows-x64.zip" "$setup" "$deb" SHA256SUMS && cat SHA256SUMS)
