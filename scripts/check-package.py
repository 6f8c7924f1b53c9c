#!/usr/bin/env python3
"""Checks the release archives that scripts/package.sh wrote:
 - dist/SHA256SUMS holds the right checksum of each archive and installer;
 - each archive unpacks to one folder holding exactly what its INSTALL.txt
   lists, and its own SHA256SUMS checks every other file;
 - the presets are the build's factory presets, each bundle's
   moduleinfo.json says what the build's (made from the Linux module) says,
   and both bundles hold the same resources;
 - the Linux archive holds the build's LV2 bundle;
 - the Linux bundle from the archive loads and renders through velaro exactly
   as the build's bundle does, with a preset from the archive.

usage: check-package.py DIST_DIR BUILD_DIR
Exits 77 (a skipped test) when there are no archives to check.
"""
import hashlib
import pathlib
import re
import sys
import tarfile
import tempfile
import wave
import zipfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from renderfixture import render, write_noise  # noqa: E402

SKIP = 77
BUNDLE = "NQ_VELAROHall.vst3"
LV2_BUNDLE = "nq-velaro-hall.lv2"


def fail(message):
    sys.exit(f"check-package: {message}")


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def files_under(folder):
    return {p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file()}


def listed_contents(install_text):
    """The files the install text's Contents list names: an entry two spaces
    in (a folder when it ends in a slash), the files of a folder six spaces
    in. A folder without files listed stands for everything in it."""
    lines = install_text.replace("\r\n", "\n").split("\n")
    try:
        start = lines.index("Contents") + 1
    except ValueError:
        fail("the install text has no Contents list")
    entries = []
    for line in lines[start:]:
        if not line.strip():
            break
        if line.startswith("      "):
            if not entries or not entries[-1][1]:
                fail(f"a file listed outside a folder: {line.strip()}")
            entries[-1][2].append(line.strip())
        elif line.startswith("  "):
            path = re.split(r"\s{2,}", line.strip())[0].replace("\\", "/")
            entries.append((path.rstrip("/"), path.endswith("/"), []))
        else:
            fail(f"unexpected line in the Contents list: {line!r}")
    return entries


def check_archive(top, build, system):
    text = (top / "INSTALL.txt").read_text()
    entries = listed_contents(text)
    actual = files_under(top)
    expected = set()
    for path, is_folder, children in entries:
        if not is_folder:
            expected.add(path)
            continue
        if children:
            expected |= {f"{path}/{c}" for c in children}
        else:
            inside = {f for f in actual if f.startswith(path + "/")}
            if not inside:
                fail(f"{top.name}: the listed folder {path} is missing or empty")
            expected |= inside
    if actual != expected:
        fail(f"{top.name}: not listed in INSTALL.txt: {sorted(actual - expected)}; "
             f"listed but missing: {sorted(expected - actual)}")

    # The archive's own checksums cover every other file.
    sums = {}
    for line in (top / "SHA256SUMS").read_text().splitlines():
        digest, name = line.split("  ", 1)
        sums[name] = digest
    if set(sums) != actual - {"SHA256SUMS"}:
        fail(f"{top.name}: SHA256SUMS does not list exactly the other files")
    for name, digest in sums.items():
        if sha256(top / name) != digest:
            fail(f"{top.name}: wrong checksum for {name}")

    # The presets are the build's, byte for byte, and all of them.
    preset_folders = [p for p, is_folder, children in entries if children]
    if len(preset_folders) != 1:
        fail(f"{top.name}: expected one preset folder in the list")
    made = {p.name: p.read_bytes() for p in (build / "presets").glob("*.vstpreset")}
    shipped = {p.name: p.read_bytes() for p in (top / preset_folders[0]).iterdir()}
    if made != shipped:
        fail(f"{top.name}: the presets differ from the build's")
    if not preset_folders[0].endswith("MERLOQ Soft/nq VELARO Hall"):
        fail(f"{top.name}: presets not in a VENDOR/PLUG-IN folder: {preset_folders[0]}")

    # The bundle as a host expects it.
    bundles = [p for p, is_folder, children in entries if is_folder and p.endswith(BUNDLE)]
    if len(bundles) != 1:
        fail(f"{top.name}: expected one {BUNDLE} in the list")
    bundle = top / bundles[0]
    binary = bundle / "Contents" / system / ("NQ_VELAROHall.so" if system == "x86_64-linux" else BUNDLE)
    if not binary.is_file():
        fail(f"{top.name}: no module at {binary.relative_to(top)}")
    magic = binary.read_bytes()[:4]
    if magic != (b"\x7fELF" if system == "x86_64-linux" else b"MZ\x90\x00"):
        fail(f"{top.name}: {binary.name} is not a module for {system}")
    resources = bundle / "Contents" / "Resources"
    if not (resources / "plug.uidesc").is_file():
        fail(f"{top.name}: no plug.uidesc in the bundle")
    reference = build / "VST3" / BUNDLE / "Contents" / "Resources" / "moduleinfo.json"
    if (resources / "moduleinfo.json").read_bytes() != reference.read_bytes():
        fail(f"{top.name}: moduleinfo.json differs from the one made from the built Linux module")
    return bundle, top / preset_folders[0]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    dist, build = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    version_h = pathlib.Path(__file__).resolve().parent.parent / "source" / "version.h"
    version = re.search(r'^#define NQ_VERSION_STR "([^"]*)"', version_h.read_text(), re.M).group(1)
    base = f"nq-velaro-hall-{version}"
    linux_archive = dist / f"{base}-linux-x86_64.tar.gz"
    windows_archive = dist / f"{base}-windows-x64.zip"
    if not linux_archive.is_file() or not windows_archive.is_file():
        print(f"no archives in {dist}: run scripts/package.sh first")
        sys.exit(SKIP)

    sums = dict(reversed(line.split("  ", 1)) for line in (dist / "SHA256SUMS").read_text().splitlines())
    released = [linux_archive, windows_archive, dist / f"{base}-windows-x64-setup.exe",
                dist / f"nq-velaro-hall_{version}_amd64.deb"]
    if sums != {p.name: sha256(p) for p in released if p.is_file()} or set(sums) != {p.name for p in released}:
        fail("dist/SHA256SUMS does not match the archives and installers")

    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        with tarfile.open(linux_archive) as t:
            t.extractall(tmp / "linux")
        with zipfile.ZipFile(windows_archive) as z:
            z.extractall(tmp / "windows")
        for folder, name in ((tmp / "linux", linux_archive), (tmp / "windows", windows_archive)):
            tops = list(folder.iterdir())
            stem = name.name.removesuffix(".tar.gz").removesuffix(".zip")
            if [p.name for p in tops] != [stem]:
                fail(f"{name.name} does not unpack to the one folder {stem}")
        linux_bundle, linux_presets = check_archive(tmp / "linux" / f"{base}-linux-x86_64", build,
                                                    "x86_64-linux")
        windows_bundle, _ = check_archive(tmp / "windows" / f"{base}-windows-x64", build, "x86_64-win")

        # Both modules come with the same resources (UI description, images,
        # module information).
        linux_res, windows_res = (b / "Contents" / "Resources" for b in (linux_bundle, windows_bundle))
        if {f: (linux_res / f).read_bytes() for f in files_under(linux_res)} != \
                {f: (windows_res / f).read_bytes() for f in files_under(windows_res)}:
            fail("the Linux and the Windows bundle hold different resources")

        # The LV2 edition: the build's bundle, file for file.
        lv2_shipped = tmp / "linux" / f"{base}-linux-x86_64" / "lv2" / LV2_BUNDLE
        lv2_built = build / "LV2" / LV2_BUNDLE
        if not (lv2_shipped / "manifest.ttl").is_file():
            fail(f"the Linux archive has no lv2/{LV2_BUNDLE}")
        if {f: (lv2_shipped / f).read_bytes() for f in files_under(lv2_shipped)} != \
                {f: (lv2_built / f).read_bytes() for f in files_under(lv2_built)}:
            fail(f"lv2/{LV2_BUNDLE} differs from the build's")

        # The unpacked Linux bundle works as it is.
        write_noise(tmp / "in.wav")
        velaro = build / "tools" / "velaro"
        preset = linux_presets / "Concert Hall.vstpreset"
        from_archive = render(velaro, linux_bundle, preset, tmp, "archive.wav")
        from_build = render(velaro, build / "VST3" / BUNDLE, preset, tmp, "build.wav")
        if from_archive != from_build:
            fail("the archive's bundle renders differently from the build's")
        with wave.open(str(tmp / "archive.wav")) as w:
            samples = w.readframes(w.getnframes())
        if not any(samples):
            fail("the archive's bundle rendered silence")
    print(f"{linux_archive.name} and {windows_archive.name}: contents as their install texts say, "
          "checksums right, the Linux bundle renders")


main()
