#!/usr/bin/env python3
"""Turns Google Benchmark JSON (median aggregates) into the results table."""
import json
import re
import sys

RATE = 48000.0
NAMES = {
    "kSteady": "a  steady state",
    "kGliding": "b  Mix, Diffusion, Level gliding",
    "kDirect": "c  Rvb Time, HFDamp, LPCut every block",
    "kFade": "d  Size change in progress",
    "kSilence": "e  silence, 5 min after a burst",
    "kFloor": "f  floor: coefficients frozen",
    "fdn": "bare 16-line FDN",
}
ORDER = list(NAMES)
BLOCKS = ["32", "128", "512", "4096"]


def main():
    data = json.load(open(sys.argv[1]))
    label = sys.argv[2] if len(sys.argv) > 2 else ""
    cells = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        m = re.match(r"BM_Process<(double|float), (\w+)>/(\d+)", name)
        if m:
            key = (m.group(2), m.group(1), m.group(3))
        else:
            m = re.match(r"BM_BareFdn/(\d+)", name)
            if not m:
                continue
            key = ("fdn", "double", m.group(1))
        cells[key] = b["ns_per_frame"] * 1e9 if b["ns_per_frame"] < 1e-3 else b["ns_per_frame"]

    print(f"# Cost per stereo frame at 48 kHz ({label})\n")
    print("Median ns per frame of `process()`; in brackets, times faster than real time.\n")
    for width in ("double", "float"):
        print(f"## {64 if width == 'double' else 32}-bit blocks\n")
        print("| scenario | " + " | ".join(f"{b} frames" for b in BLOCKS) + " | ratio at 128 |")
        print("|---|" + "---|" * (len(BLOCKS) + 1))
        for s in ORDER:
            w = "double" if s == "fdn" else width
            row = []
            for blk in BLOCKS:
                v = cells.get((s, w, blk))
                row.append(f"{v:.1f} ({1e9 / RATE / v:.0f}x)" if v else "-")
            base = cells.get(("kFloor", width, "128"))
            ref = cells.get(("kSteady", width, "128")) if s == "kSilence" else base
            v = cells.get((s, w, "128"))
            ratio = f"{v / ref:.2f} x {'(a)' if s == 'kSilence' else '(f)'}" if v and ref else "-"
            print(f"| {NAMES[s]} | " + " | ".join(row) + f" | {ratio} |")
        print()
    print("Targets: a <= 1.3 f; b <= 2.5 f; c <= 2 f at 128 frames; d <= 1.3 f; e <= 1.1 a;"
          " f within 1.5 x of the bare FDN.")


if __name__ == "__main__":
    main()
