#!/usr/bin/env python3
"""Compares two renders of the same scenario by two builds of the module: the
samples (little-endian 64-bit floats) within a bound, the state bytes identical.
A bound of 0 (the default) asks for the same bits, sample for sample.

usage: compare-render.py SAMPLES_A STATE_A SAMPLES_B STATE_B [BOUND]
"""
import math
import pathlib
import sys
from array import array


def samples(path):
    values = array("d")
    values.frombytes(pathlib.Path(path).read_bytes())
    if sys.byteorder != "little":
        values.byteswap()
    return values


def main():
    a, b = samples(sys.argv[1]), samples(sys.argv[3])
    state_a, state_b = (pathlib.Path(p).read_bytes() for p in (sys.argv[2], sys.argv[4]))
    bound = float(sys.argv[5]) if len(sys.argv) > 5 else 0.0

    failures = []
    if len(a) != len(b) or not a:
        failures.append(f"sample counts differ or are zero: {len(a)} and {len(b)}")
    if not all(math.isfinite(x) for x in a) or not all(math.isfinite(x) for x in b):
        failures.append("a render holds a value that is not finite")
    # Two silent renders would agree without showing anything.
    peak = max((abs(x) for x in a), default=0.0)
    if peak < 1e-3:
        failures.append(f"the render is silent (peak {peak:g})")
    diffs = [abs(x - y) for x, y in zip(a, b)]
    worst = max(diffs, default=math.inf)
    differing = sum(d != 0.0 for d in diffs)
    print(f"render: {len(a)} samples, peak {peak:.6f}, max abs difference {worst:.3e} "
          f"({differing} samples differ at all), bound {bound:g}")
    if not worst <= bound:
        failures.append(f"max abs difference {worst:.3e} exceeds {bound:g}")
    # Exact means the same bits: 0.0 and -0.0 compare equal as numbers.
    bytes_a, bytes_b = (pathlib.Path(p).read_bytes() for p in (sys.argv[1], sys.argv[3]))
    if bound == 0.0 and bytes_a != bytes_b:
        failures.append("the renders are not bit-identical")
    print(f"render bits: {'identical' if bytes_a == bytes_b else 'DIFFERENT'}")
    print(f"state: {len(state_a)} and {len(state_b)} bytes, "
          f"{'identical' if state_a == state_b else 'DIFFERENT'}")
    if state_a != state_b or not state_a:
        failures.append("the saved states differ")
    if failures:
        sys.exit("render comparison failed: " + "; ".join(failures))


if __name__ == "__main__":
    main()
