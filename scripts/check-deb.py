#!/usr/bin/env python3
"""Checks the Debian package that scripts/package.sh wrote:
 - its control fields (name, version, architecture, maintainer, section,
   dependencies worked out from the binaries, installed size);
 - its contents: exactly the build's bundle (and LV2 bundle when the build
   has one), the factory presets, velaro with its man page, the copyright
   and changelog, owned by root with Debian's modes;
 - the copyright names our licence and the typeface's;
 - lintian reports no error;
 - installed with dpkg into a scratch root, twice (an upgrade over itself),
   the bundle loads and renders through the installed velaro exactly as the
   build's does; purged, it leaves nothing behind.

usage: check-deb.py DIST_DIR BUILD_DIR
Exits 77 (a skipped test) when there is no package to check.
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
PACKAGE = "nq-velaro-hall"
BUNDLE = "NQ_VELAROHall.vst3"
PRESETS = "usr/share/vst3/presets/MERLOQ Soft/nq VELARO Hall"

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from renderfixture import render, write_noise  # noqa: E402


def fail(message):
    sys.exit(f"check-deb: {message}")


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def files_under(folder):
    return {p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file()}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    dist, build = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
    version_h = pathlib.Path(__file__).resolve().parent.parent / "source" / "version.h"
    version = re.search(r'^#define NQ_VERSION_STR "([^"]*)"', version_h.read_text(), re.M).group(1)
    deb = dist / f"{PACKAGE}_{version}_amd64.deb"
    if not deb.is_file():
        print(f"no package in {dist}: run scripts/package.sh first")
        sys.exit(SKIP)

    # Control fields.
    fields = dict(re.findall(r"^(\S+): (.*)$", run("dpkg-deb", "-f", str(deb)), re.M))
    expected = {"Package": PACKAGE, "Version": version, "Architecture": "amd64",
                "Maintainer": "MERLOQ Soft <support@merloq-soft.com>", "Section": "non-free/sound",
                "Priority": "optional"}
    for name, value in expected.items():
        if fields.get(name) != value:
            fail(f"control field {name} is {fields.get(name)!r}, expected {value!r}")
    depends = {d.split()[0] for d in fields.get("Depends", "").split(", ")}
    for lib in ("libc6", "libstdc++6", "libcairo2", "libpango-1.0-0", "libxcb1", "libsndfile1",
                "libsamplerate0", "libgtk-3-0", "libserd-0-0"):
        if lib not in depends:
            fail(f"Depends lacks {lib}: {fields.get('Depends')}")
    if not fields.get("Description", "").strip():
        fail("no Description")

    # Contents, owners and modes.
    listing = {}
    for line in run("dpkg-deb", "-c", str(deb)).splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        listing[path.removeprefix("./").rstrip("/")] = (mode, owner)
    files = {p for p, (mode, _) in listing.items() if mode.startswith("-")}
    expected_files = {f"usr/lib/vst3/{BUNDLE}/{f}" for f in files_under(build / "VST3" / BUNDLE)}
    lv2 = build / "LV2" / "nq-velaro-hall.lv2"
    if lv2.is_dir():
        expected_files |= {f"usr/lib/lv2/nq-velaro-hall.lv2/{f}" for f in files_under(lv2)}
    expected_files |= {f"{PRESETS}/{p.name}" for p in (build / "presets").glob("*.vstpreset")}
    expected_files |= {"usr/bin/velaro", "usr/share/man/man1/velaro.1.gz",
                       f"usr/share/doc/{PACKAGE}/copyright", f"usr/share/doc/{PACKAGE}/changelog.gz"}
    if files != expected_files:
        fail(f"not expected in the package: {sorted(files - expected_files)}; "
             f"missing: {sorted(expected_files - files)}")
    for path, (mode, owner) in listing.items():
        want = "drwxr-xr-x" if mode.startswith("d") else "-rwxr-xr-x" if path == "usr/bin/velaro" else "-rw-r--r--"
        if mode != want or owner != "root/root":
            fail(f"{path}: {mode} {owner}, expected {want} root/root")

    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        unpacked = tmp / "unpacked"
        run("dpkg-deb", "-x", str(deb), str(unpacked))
        copyright_text = (unpacked / "usr/share/doc" / PACKAGE / "copyright").read_text()
        licence = (pathlib.Path(__file__).resolve().parent.parent / "LICENSE").read_text()
        if "License: Apache-2.0" not in copyright_text or "/usr/share/common-licenses/Apache-2.0" not in copyright_text:
            fail("the copyright file does not name the typeface's licence")
        if not all(line.strip() in copyright_text for line in licence.splitlines()):
            fail("the copyright file does not hold our licence")

        # lintian: errors fail, everything else is shown.
        if shutil.which("lintian"):
            out = subprocess.run(["lintian", "--fail-on", "none", str(deb)], capture_output=True, text=True)
            print(out.stdout + out.stderr, end="")
            errors = [line for line in out.stdout.splitlines() if line.startswith("E:")]
            if errors or out.returncode != 0:
                fail(f"lintian reports errors: {errors or out.returncode}")
        else:
            fail("no lintian")

        # Installed into a scratch root with dpkg, twice, then purged.
        root = tmp / "root"
        admin = root / "var/lib/dpkg"
        for d in ("info", "updates", "triggers"):
            (admin / d).mkdir(parents=True)
        (admin / "status").touch()
        (admin / "available").touch()
        dpkg = ["dpkg", f"--root={root}", "--force-depends", "--force-script-chrootless",
                "--log=/dev/null"]
        for _ in range(2):
            run(*dpkg, "--install", str(deb))
        status = run(*dpkg, "--status", PACKAGE)
        if "Status: install ok installed" not in status:
            fail(f"not installed in the scratch root: {status}")

        write_noise(tmp / "in.wav")
        preset = f"{PRESETS}/Concert Hall.vstpreset"
        installed = render(root / "usr/bin/velaro", root / "usr/lib/vst3" / BUNDLE, root / preset, tmp,
                           "installed.wav")
        built = render(build / "tools" / "velaro", build / "VST3" / BUNDLE, build / "presets" /
                       "Concert Hall.vstpreset", tmp, "built.wav")
        if installed != built:
            fail("the installed bundle renders differently from the build's")

        run(*dpkg, "--purge", PACKAGE)
        left = [str(p.relative_to(root)) for p in root.rglob("*") if admin not in [p, *p.parents]
                and p != root / "var" and p != root / "var/lib"]
        if left:
            fail(f"left behind after purge: {left}")
    print(f"{deb.name}: fields, contents and lintian right; installs, upgrades over itself, renders and "
          "purges cleanly")


main()
