#!/usr/bin/env python3
"""Turns benchmark results into the tables of bench/results.md.

  bench-table.py BENCH_JSON [LABEL]
      Google Benchmark JSON (median aggregates): ns per frame per scenario and block size.
  bench-table.py --session TSV
      nq_bench_session output: the session model's cost per module, and the time to idle.
  bench-table.py --side-by-side TSV [LABEL] [BASELINE]
      nq_bench_modules output (scenario, module, ns per frame): baseline, current
      and Windows side by side, with the ratios the engine is held to.
"""
import json
import re
import sys

RATE = 48000.0
NAMES = {
    "kSteady": "a  steady state",
    "kGliding": "b  Mix, Diffusion, Level gliding",
    "kDirect": "c  Rvb Time, HFDamp, LPCut every block",
    "kFade": "d  Size change in progress",
    "kSilence": "e  idle: silence, 5 min after a burst",
    "kFloor": "f  per-sample path, coefficients frozen",
    "fdn": "bare 16-line FDN, per sample",
}
ORDER = list(NAMES)
BLOCKS = ["32", "128", "512", "1024", "4096"]
ISAS = ["scalar", "SSE2", "AVX2", "AVX-512F"]


def google_table(path, label):
    data = json.load(open(path))
    cells = {}
    isa = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median" or b.get("error_occurred"):
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        ns = b["ns_per_frame"] * 1e9 if b["ns_per_frame"] < 1e-3 else b["ns_per_frame"]
        m = re.match(r"BM_Process<(double|float), (\w+)>/(\d+)", name)
        if m:
            cells[(m.group(2), m.group(1), m.group(3))] = ns
            continue
        m = re.match(r"BM_BareFdn/(\d+)", name)
        if m:
            cells[("fdn", "double", m.group(1))] = ns
            continue
        m = re.match(r"BM_SteadyOnIsa/(\d+)", name)
        if m:
            isa[int(m.group(1))] = ns

    print(f"## Per scenario and block size ({label})\n")
    print("Median ns per stereo frame of `process()` at 48 kHz (Google Benchmark, white noise);"
          " in brackets, times faster than real time. Ratios at 128 frames against a.\n")
    for width in ("double", "float"):
        print(f"### {64 if width == 'double' else 32}-bit blocks\n")
        print("| scenario | " + " | ".join(f"{b} frames" for b in BLOCKS) + " | ratio at 128 |")
        print("|---|" + "---|" * (len(BLOCKS) + 1))
        for s in ORDER:
            w = "double" if s == "fdn" else width
            row = []
            for blk in BLOCKS:
                v = cells.get((s, w, blk))
                row.append(f"{v:.1f} ({1e9 / RATE / v:.0f}x)" if v else "-")
            ref = cells.get(("kSteady", width, "128"))
            v = cells.get((s, w, "128"))
            ratio = f"{v / ref:.2f} x" if v and ref else "-"
            print(f"| {NAMES[s]} | " + " | ".join(row) + f" | {ratio} |")
        print()
    print("### An idle instance against steady state, per block size\n")
    print("| blocks | " + " | ".join(f"{b} frames" for b in BLOCKS) + " |")
    print("|---|" + "---|" * len(BLOCKS))
    for width in ("double", "float"):
        row = []
        for blk in BLOCKS:
            idle, steady = cells.get(("kSilence", width, blk)), cells.get(("kSteady", width, blk))
            row.append(f"{100 * idle / steady:.1f} %" if idle and steady else "-")
        print(f"| {64 if width == 'double' else 32}-bit | " + " | ".join(row) + " |")
    print()
    if isa:
        print("### Steady state on each instruction set (64-bit, 128 frames)\n")
        print("| " + " | ".join(ISAS[i] for i in sorted(isa)) + " |")
        print("|" + "---|" * len(isa))
        print("| " + " | ".join(f"{isa[i]:.1f}" for i in sorted(isa)) + " |")
        print()


SCENARIOS = [
    ("steady-64bit-256", "copy-64bit-256", "steady state, 64-bit, 256 frames"),
    ("steady-32bit-256", "copy-32bit-256", "steady state, 32-bit, 256 frames"),
    ("steady-64bit-128", "copy-64bit-128", "steady state, 64-bit, 128 frames"),
    ("gliding-256", "copy-64bit-256", "Mix, Diffusion, Level gliding, 256 frames"),
    ("direct-128", "copy-64bit-128", "Rvb Time, HFDamp, LPCut every 128-frame block"),
    ("fade-256", "copy-64bit-256", "Size change in progress, 256 frames"),
    ("silence-256", "copy-64bit-256", "idle: silence, 5 min after a burst, 256 frames"),
]


def side_by_side(path, label, baseline):
    raw = {}
    for line in open(path):
        parts = line.strip().split("\t")
        if len(parts) == 3:
            raw[(parts[0], parts[1])] = float(parts[2])

    def ns(scenario, module):
        """ns per frame less the copy loop of the same block and sample size, on the same platform."""
        copy = dict(SCENARIOS_COPY)[scenario]
        v = raw.get((scenario, module))
        c = raw.get((copy, "copy-windows" if module == "windows" else "copy"), 0.0)
        return v - c if v is not None else None

    print(f"# Cost per stereo frame at 48 kHz ({label})\n")
    print(f"## Side by side with {baseline}\n")
    print("One run of `scripts/bench.sh --baseline`: the modules loaded as a host loads them, each scenario"
          " repeated on each module in turn; median ns per stereo frame of the thread's processor time, pink noise,"
          " the loop that copies"
          " the noise into the input buffers subtracted.\n")
    print("| scenario | baseline (Linux) | current (Linux) | current / baseline | current (Windows, wine)"
          " | Windows / Linux |")
    print("|---|---|---|---|---|---|")
    for s, _, name in SCENARIOS:
        b, c, w = ns(s, "baseline"), ns(s, "current"), ns(s, "windows")
        cells = [f"{b:.1f}" if b else "-", f"{c:.1f}" if c else "-", f"{c / b:.2f}" if b and c else "-",
                 f"{w:.1f}" if w else "-", f"{w / c:.2f}" if w and c else "-"]
        print(f"| {name} | " + " | ".join(cells) + " |")
    print()

    def ratio(a, b, module="current"):
        x, y = ns(a, module), ns(b, module)
        return x / y if x and y else None

    steady = "steady-64bit-256"
    targets = [
        ("steady state against the baseline", ns(steady, "current") / ns(steady, "baseline")
         if ns(steady, "baseline") else None, "<= 1.03", lambda r: r <= 1.03),
        ("Mix, Diffusion, Level gliding against steady", ratio("gliding-256", steady), "<= 1.3",
         lambda r: r <= 1.3),
        ("Rvb Time, HFDamp, LPCut every 128-frame block against steady (128)",
         ratio("direct-128", "steady-64bit-128"), "<= 1.15", lambda r: r <= 1.15),
        ("Size change in progress against steady", ratio("fade-256", steady), "<= 1.3", lambda r: r <= 1.3),
        ("steady state against the baseline, 128 frames", ns("steady-64bit-128", "current") /
         ns("steady-64bit-128", "baseline") if ns("steady-64bit-128", "baseline") else None, "<= 1.03",
         lambda r: r <= 1.03),
        ("Mix, Diffusion, Level gliding against the baseline", ns("gliding-256", "current") /
         ns("gliding-256", "baseline") if ns("gliding-256", "baseline") else None, "<= 1.03",
         lambda r: r <= 1.03),
        ("Rvb Time, HFDamp, LPCut every block against the baseline", ns("direct-128", "current") /
         ns("direct-128", "baseline") if ns("direct-128", "baseline") else None, "<= 1.03",
         lambda r: r <= 1.03),
        ("idle (silence after a burst) against steady", ratio("silence-256", steady), "<= 0.03",
         lambda r: r <= 0.03),
        ("32-bit against 64-bit blocks", ratio("steady-32bit-256", steady), "about 1 (0.95 to 1.05)",
         lambda r: 0.95 <= r <= 1.05),
        ("Windows under wine against Linux, steady", ns(steady, "windows") / ns(steady, "current")
         if ns(steady, "windows") else None, "<= 1.15", lambda r: r <= 1.15),
        ("Windows under wine against Linux, every sounding scenario (the worst)", max(
            (ns(x, "windows") / ns(x, "current") for x, _, _ in SCENARIOS
             if x != "silence-256" and ns(x, "windows") and ns(x, "current")),
            default=None), "<= 1.15", lambda r: r <= 1.15),
    ]
    print("| target | measured | goal | |")
    print("|---|---|---|---|")
    for name, r, goal, ok in targets:
        print(f"| {name} | {r:.2f}" if r else f"| {name} | -", end="")
        print(f" | {goal} | {'met' if r and ok(r) else 'missed'} |")
    print()


SCENARIOS_COPY = [(s, c) for s, c, _ in SCENARIOS]


def session(path):
    """nq_bench_session output: the song's cost per module, and the time each preset takes to go idle."""
    cost, idle = {}, []
    for line in open(path):
        parts = line.strip().split("\t")
        if parts[0] == "session" and len(parts) == 3:
            cost[parts[1]] = float(parts[2])
        elif parts[0] == "time-to-idle" and len(parts) == 4:
            idle.append((parts[1], parts[2], float(parts[3])))
    print("## The session model\n")
    print("`nq_bench_session`: 32 instances at 48 kHz in 128-frame 32-bit blocks play a 144-second song; each is"
          " fed its own pink noise for one 36-second passage, 4.5 s after the previous instance's begins, so a"
          " quarter of them sound at any time, and runs the factory presets in turn. The thread's processor time"
          " for the whole song less that of feeding the input buffers alone, the median of the repetitions (the"
          " modules take turns).\n")
    print("| module | seconds for the song | per instance and second of audio | against the baseline |")
    print("|---|---|---|---|")
    base = cost.get("baseline")
    for module, t in cost.items():
        per = t / 32 / 144 * 1e6
        print(f"| {module} | {t:.2f} | {per:.0f} us | {t / base:.2f} |" if base else f"| {module} | {t:.2f} | {per:.0f} us | - |")
    print()
    if base and "current" in cost:
        r = cost["current"] / base
        print("| target | measured | goal | |")
        print("|---|---|---|---|")
        print(f"| the session against the baseline | {r:.2f} | <= 0.4 | {'met' if r <= 0.4 else 'missed'} |")
        print()
    if idle:
        print("From the last sample of ten seconds of noise to the first block flagged silent:\n")
        print("| module | preset | seconds to idle |")
        print("|---|---|---|")
        for module, preset, t in idle:
            print(f"| {module} | {preset} | {t:.2f} |")
        print()


def main():
    if sys.argv[1] == "--session":
        session(sys.argv[2])
    elif sys.argv[1] == "--side-by-side":
        side_by_side(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else "",
                     sys.argv[4] if len(sys.argv) > 4 else "the baseline")
    else:
        google_table(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "")


if __name__ == "__main__":
    main()
