#!/usr/bin/env python3
"""Measures every factory preset with velaro analyze and prints the README's
preset table (Markdown): T30 at 500 Hz and 1 kHz and EDT at 1 kHz, measured
at 48 kHz on the wet signal (Mix 100 %).
    scripts/preset-table.py [BUILD_DIR]   (default: build)"""
import csv
import pathlib
import subprocess
import sys

root = pathlib.Path(__file__).resolve().parent.parent
build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else root / "build")
velaro = build / "tools" / "velaro"
bundle = build / "VST3" / "NQ_VELAROHall.vst3"
table = root / "presets" / "factory-presets.tsv"


def rows():
    lines = [l for l in table.read_text().splitlines() if l.strip() and not l.lstrip().startswith("#")]
    return list(csv.DictReader(lines, delimiter="\t"))


def measure(name):
    out = subprocess.run([str(velaro), "analyze", "--no-plot", "--quiet", "--rate", "48000",
                          "--plugin", str(bundle), "--preset", name],
                         check=True, capture_output=True, text=True).stdout
    bands = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 5 and parts[1] in ("Hz", "kHz"):
            bands[parts[0] + " " + parts[1]] = [float(x) if x != "n/a" else None for x in parts[2:]]
    return bands


print("| Preset | Rvb Time | Size | Predelay | T30 500 Hz | T30 1 kHz | EDT 1 kHz | For |")
print("|---|---|---|---|---|---|---|---|")
for row in rows():
    b = measure(row["Name"])
    print(f"| {row['Name']} | {row['Rvb Time']} s | {row['Size']} m3 | {row['Predelay']} ms "
          f"| {b['500 Hz'][0]:.2f} s | {b['1 kHz'][0]:.2f} s | {b['1 kHz'][2]:.2f} s | {row['For']} |")
