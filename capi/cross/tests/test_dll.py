"""vemra.dll as vemra.oxt carries it, for 64-bit and 32-bit Windows: each file
checked without running it (machine, exports, imports), both the very files
packed into the extension; then, under Wine, the x86-64 library loaded by the
probe program, its column entry points given numbers, texts, empty cells,
kinds, units and factors in one call, and every row compared with the Linux
library's answer to the same call and, where it calculates, with
`vemra forward` and `vemra reverse`.

    test_dll.py VEMRA_OXT WINDOWS_X64_BUILD WINDOWS_X86_BUILD LINUX_LIBRARY VEMRA_PROGRAM
"""
import ctypes
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

# Each build's folder in the extension and the machine its file header names.
ARCHES = [("x86_64", "windows-x64", "pei-x86-64"), ("i686", "windows-x86", "pei-i386")]
# What a file loaded from any folder may import: the system's own.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll"}
STATUS_SIZE = 160
NAN = float("nan")

# Cells in the probe's notation (n: a number, s: a text, empty: missing), kind,
# units and factor; and the command line that gives the same numbers, if any.
FORWARD = [
    (["n:5", "n:60", "", "", "", ""], ["5", "60"]),
    (["s:8.6", "s:95", "", "", "", ""], ["8.6", "95"]),
    (["n:8", "n:1.2", "c-peptide", "", "", ""], ["8", "1.2", "--hormone", "c-peptide"]),
    (["n:5", "n:60", "Specific Insulin", "", "", ""], ["5", "60", "--hormone", "specific-insulin"]),
    (["n:90", "n:10", "insulin", "mg/dl", "µU/ml", ""], ["4.995", "69.45"]),
    (["n:5", "n:10", "", "", "uU/ml", "n:6"], ["5", "60"]),
    (["", "n:60", "", "", "", ""], None),
    (["n:5", "s:abc", "", "", "", ""], None),
    (["n:5", "n:500", "", "", "", ""], None),
    (["n:5", "n:60", "glucagon", "", "", ""], None),
    (["n:5", "n:1", "c-peptide", "", "pmol/l", ""], None),
    (["n:5", "n:1", "c-peptide", "", "ng/ml", "n:3.003"], None),
    (["n:5", "n:1", "c-peptide", "", "ng/ml", "s:x"], None),
]
REVERSE = [(["n:100", "n:100"], True), (["n:80", "n:32.7"], True), (["", "n:100"], False),
           (["s:x", "n:100"], False), (["n:-5", "n:100"], False)]


class Failures:
    def __init__(self):
        self.count = 0

    def check(self, what, got, expected):
        if got != expected:
            self.count += 1
            print(f"FAIL {what}: got {got!r}, expected {expected!r}")


def pe_file(path):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True, text=True,
                          check=True).stdout
    exports, imports, in_exports = set(), set(), False
    for line in dump.splitlines():
        if line.strip().startswith("DLL Name:"):
            imports.add(line.split(":", 1)[1].strip().lower())
        if "[Ordinal/Name Pointer] Table" in line:
            in_exports = True
            continue
        if in_exports:
            parts = line.split()
            if len(parts) >= 2 and parts[0].startswith("["):
                exports.add(parts[-1])
            elif not line.strip():
                in_exports = False
    return dump, exports, imports


def linux_exports(library):
    symbols = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True,
                             check=True).stdout
    return {line.split()[-1].split("@")[0] for line in symbols.splitlines() if " vemra_" in line}


def check_files(oxt, builds, linux, failures):
    """Machine, exactly the Linux library's functions, the system's DLLs only;
    the extension's copies byte for byte."""
    wanted = linux_exports(linux)
    with zipfile.ZipFile(oxt) as packed:
        for (arch, folder, machine), build in zip(ARCHES, builds):
            path = os.path.join(build, "vemra.dll")
            dump, exports, imports = pe_file(path)
            failures.check(f"{folder}: machine", f"file format {machine}" in dump, True)
            failures.check(f"{folder}: exports", sorted(exports), sorted(wanted))
            failures.check(f"{folder}: imports only the system's DLLs", sorted(imports - SYSTEM_DLLS), [])
            with open(path, "rb") as built:
                failures.check(f"{folder}: the extension's copy", packed.read(f"lib/{folder}/vemra.dll") == built.read(),
                               True)


def cell(value):
    """A probe cell as the library's column takes it: number, text."""
    if value.startswith("n:"):
        return float(value[2:]), None
    if value.startswith("s:"):
        return NAN, value[2:].encode()
    return NAN, None


def number(value):
    if not value:
        return NAN
    return float(value[2:]) if value.startswith("n:") else math.inf


def shown(value):
    """A value as the probe prints it, compared as the number it is."""
    return "nan" if math.isnan(value) else repr(value)


def read_row(fields):
    return fields[:2] + [shown(float(v)) for v in fields[2:-1]] + fields[-1:]


def linux_rows(library, failures):
    """The rows the probe must print, from the Linux library's same calls."""
    lib = ctypes.CDLL(library)
    n = len(FORWARD)
    doubles, texts = ctypes.c_double * n, ctypes.c_char_p * n
    cells = [[cell(arguments[k]) for arguments, _ in FORWARD] for k in (0, 1)]
    names = [texts(*[arguments[k].encode() or None for arguments, _ in FORWARD]) for k in (2, 3, 4)]
    outputs = [doubles() for _ in range(3)]
    codes, statuses = (ctypes.c_int * n)(), ctypes.create_string_buffer(n * STATUS_SIZE)
    result = lib.vemra_forward_columns(
        n, doubles(*[c[0] for c in cells[0]]), texts(*[c[1] for c in cells[0]]), doubles(*[c[0] for c in cells[1]]),
        texts(*[c[1] for c in cells[1]]), names[0], n, names[1], n, names[2], n,
        doubles(*[number(arguments[5]) for arguments, _ in FORWARD]), n, 1, *outputs, codes, statuses)
    failures.check("the Linux library's forward call", result, 0)
    rows = [["FORWARD", str(codes[k])] + [shown(o[k]) for o in outputs] + [status(statuses.raw, k)] for k in range(n)]
    m = len(REVERSE)
    doubles = ctypes.c_double * m
    outputs = [doubles() for _ in range(4)]
    codes, statuses = (ctypes.c_int * m)(), ctypes.create_string_buffer(m * STATUS_SIZE)
    result = lib.vemra_reverse_columns(m, doubles(*[number(a[0]) for a, _ in REVERSE]),
                                       doubles(*[number(a[1]) for a, _ in REVERSE]), *outputs, codes, statuses)
    failures.check("the Linux library's reverse call", result, 0)
    rows += [["REVERSE", str(codes[k])] + [shown(o[k]) for o in outputs] + [status(statuses.raw, k)] for k in range(m)]
    return rows


def status(raw, k):
    return raw[k * STATUS_SIZE:(k + 1) * STATUS_SIZE].split(b"\0", 1)[0].decode()


def run_probe(build, folder):
    cases = os.path.join(folder, "cases.txt")
    with open(cases, "w", encoding="utf-8") as out:
        for arguments, _ in FORWARD:
            out.write("\t".join(["forward", *arguments]) + "\n")
        for arguments, _ in REVERSE:
            out.write("\t".join(["reverse", *arguments]) + "\n")
    wine = shutil.which("wine64") or "/usr/lib/wine/wine64"
    wineserver = shutil.which("wineserver") or "/usr/lib/wine/wineserver64"
    prefix = os.path.join(folder, "prefix")
    env = {**os.environ, "WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=",
           "DISPLAY": ""}
    env.pop("WINEARCH", None)
    try:
        done = subprocess.run([wine, os.path.join(build, "vemra_dll_probe.exe"),
                               "Z:" + os.path.join(build, "vemra.dll").replace("/", "\\"),
                               "Z:" + cases.replace("/", "\\")], capture_output=True, env=env, timeout=600)
    finally:
        subprocess.run([wineserver, "-k"], env=env, capture_output=True)
    return done.returncode, done.stdout.decode("utf-8").replace("\r", ""), done.stderr.decode("utf-8", "replace")


def command_line(vemra, arguments):
    done = subprocess.run([vemra, "--json", *arguments], capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def check_probe(build, linux, vemra, folder, failures):
    code, output, errors = run_probe(build, folder)
    failures.check("the probe's exit status", code, 0)
    if code:
        print(errors[-3000:])
    lines = [line.split("\t") for line in output.splitlines()]
    lib = ctypes.CDLL(linux)
    lib.vemra_version.restype = ctypes.c_char_p
    failures.check("the library's version", lines[0] if lines else None, ["VERSION", lib.vemra_version().decode()])
    rows = [read_row(fields) for fields in lines[1:]]
    expected = linux_rows(linux, failures)
    failures.check("rows", len(rows), len(expected))
    for got, want in zip(rows, expected):
        failures.check(f"{got[0].lower()} row", got, want)
    for (arguments, command), got in zip(FORWARD, rows):
        if command:
            result = command_line(vemra, ["forward", *command])
            failures.check(f"forward {' '.join(command)}", [float(got[2]), float(got[3]), got[5]],
                           [result["percentB"], result["percentS"], "ok"])
    for (arguments, calculates), got in zip(REVERSE, rows[len(FORWARD):]):
        if calculates:
            result = command_line(vemra, ["reverse", "--", arguments[0][2:], arguments[1][2:]])
            failures.check(f"reverse {arguments}", [float(v) for v in got[2:6]],
                           [result[k] for k in ("glucose", "insulin", "specificInsulin", "cPeptide")])


def main(oxt, build64, build32, linux, vemra):
    failures = Failures()
    check_files(oxt, [build64, build32], linux, failures)
    with tempfile.TemporaryDirectory(prefix="vemra-dll-") as folder:
        check_probe(build64, linux, vemra, folder, failures)
    if failures.count:
        print(f"{failures.count} check(s) failed")
        return 1
    print("vemra.dll: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
