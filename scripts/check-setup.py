#!/usr/bin/env python3
"""Checks the Windows setup program that scripts/package.sh wrote, under wine
in a fresh prefix of its own:
 - the silent install puts every file of the Windows archive where it belongs
   (the bundle in Common Files\\VST3, the presets in the all-users VST 3 preset
   folder, licence, readme and uninstaller in Program Files), byte for byte,
   and the uninstall entry in the registry;
 - a second install over it works and mends a damaged module;
 - the silent uninstall leaves none of our files nor the entry, and keeps a
   preset the user saved beside the factory presets;
 - the presets go to the user's Documents with /PRESETS=user;
 - a target folder that cannot be made or written (a file in its place, a
   read-only mount) stops the setup with exit code 2 and nothing installed;
   so does a file that cannot be written half-way through, after the setup
   has taken back what it had copied.

usage: check-setup.py DIST_DIR
Exits 77 (a skipped test) when there is no setup program or no wine.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

SKIP = 77
VENDOR = "MERLOQ Soft"
PRODUCT = "nq VELARO Hall"
BUNDLE = "NQ_VELAROHall.vst3"
KEY = rf"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\{PRODUCT}"


def fail(message):
    sys.exit(f"check-setup: {message}")


class Prefix:
    def __init__(self, folder):
        self.env = dict(os.environ, WINEPREFIX=str(folder / "prefix"), WINEARCH="win64", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", HOME=str(folder / "home"))
        self.env.pop("DISPLAY", None)
        (folder / "home").mkdir()
        self.c = folder / "prefix" / "drive_c"
        self.wine("wineboot", "--init")

    def wine(self, *args):
        """Runs a program and waits for it and everything it started (the
        uninstaller runs on from a copy of itself)."""
        result = subprocess.run(["wine", *args], env=self.env, capture_output=True, text=True)
        subprocess.run(["wineserver", "-w"], env=self.env)
        return result

    def registry(self):
        """The uninstall entry's values, or None when there is none."""
        out = self.wine("reg", "query", KEY)
        if out.returncode != 0:
            return None
        values = {}
        for line in out.stdout.splitlines():
            m = re.match(r"\s+(\S+)\s+(REG_\w+)\s+(.*)$", line)
            if m:
                values[m.group(1)] = int(m.group(3), 16) if m.group(2) == "REG_DWORD" else m.group(3)
        return values

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env)


def files_under(folder):
    return {p.relative_to(folder).as_posix(): p.read_bytes() for p in folder.rglob("*") if p.is_file()}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    dist = pathlib.Path(sys.argv[1]).resolve()
    version_h = pathlib.Path(__file__).resolve().parent.parent / "source" / "version.h"
    version = re.search(r'^#define NQ_VERSION_STR "([^"]*)"', version_h.read_text(), re.M).group(1)
    base = f"nq-velaro-hall-{version}-windows-x64"
    setup = dist / f"{base}-setup.exe"
    if not setup.is_file():
        print(f"no setup program in {dist}: run scripts/package.sh first")
        sys.exit(SKIP)
    if not shutil.which("wine"):
        print("no wine")
        sys.exit(SKIP)

    # What the setup must install: the Windows archive's files.
    with zipfile.ZipFile(dist / f"{base}.zip") as z:
        archive = {n.removeprefix(base + "/"): z.read(n) for n in z.namelist() if not n.endswith("/")}
    bundle_files = {n.removeprefix(f"VST3/{BUNDLE}/"): b for n, b in archive.items()
                    if n.startswith(f"VST3/{BUNDLE}/")}
    preset_prefix = f"VST3 Presets/{VENDOR}/{PRODUCT}/"
    presets = {n.removeprefix(preset_prefix): b for n, b in archive.items() if n.startswith(preset_prefix)}
    if not bundle_files or len(presets) != 13:
        fail("the Windows archive lacks the bundle or the presets")

    with tempfile.TemporaryDirectory() as tmp:
        wine = Prefix(pathlib.Path(tmp))
        try:
            run_checks(wine, setup, version, bundle_files, presets, archive)
        finally:
            wine.close()
    print(f"{setup.name}: installs, reinstalls and uninstalls under wine as it should; a folder it cannot "
          "make or write stops it with nothing installed")


def run_checks(wine, setup, version, bundle_files, presets, archive):
    c = wine.c
    bundle_dir = c / "Program Files" / "Common Files" / "VST3" / BUNDLE
    all_users = c / "ProgramData" / "VST3 Presets" / VENDOR / PRODUCT
    docs = pathlib.Path(wine.wine("cmd", "/c", "echo %USERPROFILE%").stdout.strip().replace("\\", "/"))
    one_user = c / docs.relative_to("C:/") / "Documents" / "VST3 Presets" / VENDOR / PRODUCT
    instdir = c / "Program Files" / VENDOR / PRODUCT
    ours = [bundle_dir, all_users, one_user, instdir]

    def install(*options, expect=0):
        result = wine.wine(str(setup), "/S", *options)
        if result.returncode != expect:
            fail(f"setup {' '.join(options)} exited {result.returncode}, expected {expect}")

    def check_installed(preset_dir, context):
        if files_under(bundle_dir) != bundle_files:
            fail(f"{context}: the installed bundle is not the archive's")
        installed = files_under(preset_dir)
        for name, data in presets.items():
            if installed.get(name) != data:
                fail(f"{context}: factory preset {name} missing or different in {preset_dir}")
        extra = set(files_under(instdir))
        if extra != {"LICENSE.txt", "README.txt", "uninstall.exe"}:
            fail(f"{context}: Program Files holds {sorted(extra)}")
        if (instdir / "LICENSE.txt").read_bytes() != archive["LICENSE.txt"]:
            fail(f"{context}: the installed licence is not the archive's")
        entry = wine.registry()
        if entry is None:
            fail(f"{context}: no uninstall entry in the registry")
        size_kib = (sum(map(len, bundle_files.values())) + sum(map(len, presets.values()))) // 1024
        expected = {"DisplayName": PRODUCT, "Publisher": VENDOR, "DisplayVersion": version,
                    "UninstallString": f'"C:\\Program Files\\{VENDOR}\\{PRODUCT}\\uninstall.exe"'}
        for name, value in expected.items():
            if entry.get(name) != value:
                fail(f"{context}: registry {name} is {entry.get(name)!r}, expected {value!r}")
        if not size_kib <= entry.get("EstimatedSize", 0) <= size_kib + 200:
            fail(f"{context}: registry EstimatedSize {entry.get('EstimatedSize')} KiB, files {size_kib} KiB")
        if entry.get("VersionMajor") != int(version.split(".")[0]):
            fail(f"{context}: registry VersionMajor is {entry.get('VersionMajor')}")

    def uninstall(context, kept=()):
        result = wine.wine(str(instdir / "uninstall.exe"), "/S")
        if result.returncode != 0:
            fail(f"{context}: uninstall exited {result.returncode}")
        left = [str(p.relative_to(c)) for d in ours if d.exists() for p in [d, *d.rglob("*")]
                if p not in kept and not any(p in k.parents for k in kept)]
        if left:
            fail(f"{context}: left behind after uninstall: {left}")
        for k in kept:
            if not k.is_file():
                fail(f"{context}: the uninstall removed {k.name}, the user's own")
        if wine.registry() is not None:
            fail(f"{context}: the uninstall entry is still in the registry")

    # Install, then a second time over it: a damaged module is mended, a
    # preset of the user's own stays through reinstall and uninstall.
    install()
    check_installed(all_users, "first install")
    mine = all_users / "My Hall.vstpreset"
    mine.write_bytes(b"the user's own preset")
    (bundle_dir / "Contents" / "x86_64-win" / BUNDLE).write_bytes(b"damaged")
    install()
    check_installed(all_users, "second install")
    uninstall("after two installs", kept=[mine])
    mine.unlink()
    all_users.rmdir()
    all_users.parent.rmdir()

    # Presets for the current user only.
    install("/PRESETS=user")
    check_installed(one_user, "presets for the user")
    if all_users.exists():
        fail("presets for the user: the all-users preset folder was made")
    uninstall("presets for the user")

    # Target folders the setup cannot use: exit code 2, nothing installed, no
    # entry. The shared VST3 folder is left as it was found.
    vst3 = bundle_dir.parent
    shutil.rmtree(vst3, ignore_errors=True)
    presets_root = all_users.parent.parent

    def file_in_place():
        vst3.write_bytes(b"")
        return []

    def read_only():
        # A read-only bind mount in a mount namespace of the setup's own; a
        # new wine server starts inside it, so that it sees the mount too.
        presets_root.mkdir(parents=True, exist_ok=True)
        wine.close()
        d = str(presets_root)
        return ["unshare", "-m", "sh", "-c",
                'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" && exec "$0" "$2" /S',
                "wine", d, str(setup)]

    # A file that cannot be written half-way through (a folder stands where
    # the UI description goes): the setup takes back what it had copied.
    obstacle = bundle_dir / "Contents" / "Resources" / "plug.uidesc"

    def blocked_file():
        obstacle.mkdir(parents=True)
        return []

    for name, arrange in (("a file where the VST3 folder goes", file_in_place),
                          ("a read-only preset folder", read_only),
                          ("a file that cannot be written", blocked_file)):
        command = arrange()
        if command and subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
            print(f"skipped: {name} (no mount namespace here)")
            continue
        result = wine.wine(str(setup), "/S") if not command else \
            subprocess.run(command, env=wine.env, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=wine.env)
        left = [str(p.relative_to(c)) for d in ours if d.exists() for p in [d, *d.rglob("*")]
                if p != obstacle and p not in obstacle.parents]
        if result.returncode != 2 or left or wine.registry() is not None:
            fail(f"{name}: setup exited {result.returncode} (expected 2); installed: {left}")
        if vst3.is_file():
            vst3.unlink()
        shutil.rmtree(bundle_dir, ignore_errors=True)
        wine.close()

main()
