#!/usr/bin/env python3
"""Validates one LV2 bundle's Turtle files against LV2's vocabularies.

    validate-lv2-turtle.py SORD_VALIDATE BUNDLE [LV2_PATH]

The vocabularies are the bundles on the LV2 path (default: $LV2_PATH, else
/usr/lib/lv2) whose manifest declares a specification or an ontology, as the
LV2 specification bundles from lv2-dev do. Other vendors' plug-in bundles
installed beside them are left out: their faults are not the bundle's.
Exits 1 on any error sord_validate reports, printing its report.
"""
import os
import re
import subprocess
import sys

VOCABULARY = re.compile(r"\ba\s+(lv2:Specification|owl:Ontology)\b|"
                        r"<http://lv2plug\.in/ns/lv2core#Specification>|"
                        r"<http://www\.w3\.org/2002/07/owl#Ontology>")


def turtle_files(bundle):
    return sorted(os.path.join(bundle, f) for f in os.listdir(bundle) if f.endswith(".ttl"))


def vocabularies(lv2_path, own):
    files = []
    for folder in filter(None, lv2_path.split(":")):
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            bundle = os.path.join(folder, name)
            manifest = os.path.join(bundle, "manifest.ttl")
            if os.path.realpath(bundle) == own or not os.path.isfile(manifest):
                continue
            with open(manifest, encoding="utf-8", errors="replace") as f:
                if VOCABULARY.search(f.read()):
                    files += turtle_files(bundle)
    return files


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    validator, bundle = sys.argv[1], os.path.realpath(sys.argv[2])
    lv2_path = sys.argv[3] if len(sys.argv) == 4 else os.environ.get("LV2_PATH", "/usr/lib/lv2")
    vocab = vocabularies(lv2_path, bundle)
    own = turtle_files(bundle)
    if not vocab:
        sys.exit(f"no LV2 vocabularies on {lv2_path}")
    if not own:
        sys.exit(f"no Turtle files in {bundle}")
    run = subprocess.run([validator] + vocab + own, capture_output=True, text=True)
    report = run.stdout + run.stderr
    errors = sum(1 for line in report.splitlines() if line.startswith("error:"))
    if run.returncode != 0 or errors:
        print(report, end="")
        print(f"{bundle}: {errors} errors against {len(vocab)} vocabulary files")
        return 1
    print(f"{bundle}: valid against {len(vocab)} vocabulary files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
