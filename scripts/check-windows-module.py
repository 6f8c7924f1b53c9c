#!/usr/bin/env python3
"""Reads the built Windows module back: the exported entry points, the DLLs it
imports and every field of its version resource.

usage: check-windows-module.py MODULE VERSION_H SYSTEM32_DIR

SYSTEM32_DIR is a Windows system folder (wine's will do): an import of a DLL
that is not there would have to be shipped next to the module, which a
plug-in cannot do.
"""
import pathlib
import re
import sys

import pefile

EXPORTS = {"GetPluginFactory", "InitDll", "ExitDll"}
# What the module may import: the C runtime every Windows has, the kernel, and
# for the editor the window manager, GDI and GDI+ (drawing, PNG, fonts), COM
# the shell's stream helpers, the shell for the user's Documents folder
# (presets saved from the editor), and Active Accessibility with its strings
# (the editor read by screen readers). Anything else would be a new dependency.
ALLOWED_IMPORTS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "gdi32.dll", "gdiplus.dll", "ole32.dll",
                   "shlwapi.dll", "shell32.dll", "oleacc.dll", "oleaut32.dll"}
NUMERIC_VERSION = (1, 0, 0, 0)
LANGUAGE_NEUTRAL, CODE_PAGE_1252 = 0x0000, 0x04E4


def define(version_h, name):
    match = re.search(rf'^#define {name} "([^"]*)"', version_h.read_text(), re.M)
    if not match:
        sys.exit(f"{version_h}: no {name}")
    return match.group(1)


def four_numbers(ms, ls):
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def main():
    module, version_h, system32 = (pathlib.Path(a) for a in sys.argv[1:4])
    pe = pefile.PE(str(module))
    failures = []

    def check(what, got, expected):
        ok = got == expected
        print(f"  {'ok  ' if ok else 'FAIL'} {what}: {got!r}" + ("" if ok else f" (expected {expected!r})"))
        if not ok:
            failures.append(what)

    print(f"{module}:")
    check("machine", hex(pe.FILE_HEADER.Machine), hex(pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]))
    check("is a DLL", pe.is_dll(), True)

    export_table = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    exports = sorted(s.name.decode() for s in export_table.symbols if s.name) if export_table else []
    check("exports", exports, sorted(EXPORTS))

    system_dlls = {p.name.lower() for p in system32.iterdir()}
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        name = entry.dll.decode()
        check(f"import {name} is a system DLL", name.lower() in system_dlls, True)
        check(f"import {name} is one the module may use", name.lower() in ALLOWED_IMPORTS, True)

    check("has a version resource", hasattr(pe, "VS_FIXEDFILEINFO") and hasattr(pe, "FileInfo"), True)
    if failures:
        sys.exit(f"{len(failures)} check(s) of the Windows module failed: {', '.join(failures)}")
    fixed = pe.VS_FIXEDFILEINFO[0]
    check("numeric file version", four_numbers(fixed.FileVersionMS, fixed.FileVersionLS), NUMERIC_VERSION)
    check("numeric product version", four_numbers(fixed.ProductVersionMS, fixed.ProductVersionLS),
          NUMERIC_VERSION)

    product = "nq VELARO Hall"
    description = f"{product} VST3 x86_64-win"
    strings_expected = {
        "CompanyName": "MERLOQ Soft",
        "FileDescription": description,
        "FileVersion": "1.0.0",
        "InternalName": description,
        "LegalCopyright": define(version_h, "NQ_LEGAL_NOTICE"),
        "OriginalFilename": "NQ_VELAROHall.vst3",
        "ProductName": product,
        "ProductVersion": "1.0.0",
    }
    tables, translations = {}, []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID.decode().upper()] = {
                    k.decode(): v.decode() for k, v in table.entries.items()}
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                translations += var.entry.get(b"Translation", "").split()
    check("translation", translations, [f"0x{LANGUAGE_NEUTRAL:04x}", f"0x{CODE_PAGE_1252:04x}"])
    table_name = f"{LANGUAGE_NEUTRAL:04X}{CODE_PAGE_1252:04X}"
    check("string tables", sorted(tables), [table_name])
    strings = tables.get(table_name, {})
    for key, expected in strings_expected.items():
        check(key, strings.get(key), expected)
    check("no other strings", sorted(set(strings) - set(strings_expected)), [])

    if failures:
        sys.exit(f"{len(failures)} check(s) of the Windows module failed: {', '.join(failures)}")


if __name__ == "__main__":
    main()
