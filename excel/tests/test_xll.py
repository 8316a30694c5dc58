"""VEMRA.xll as the spreadsheet host loads it: cross-built for x86-64 and i686
with MinGW-w64; under Wine our host program loads the x86-64 add-in by its
full path, records its registrations, calls every function with numbers,
texts, empty cells, left-out arguments, errors and ranges, and hands every
result back to xlAutoFree12; the results are compared with `vemra forward`
and `vemra reverse`. The i686 add-in is checked as a file: machine, exports,
imports.

    test_xll.py SOURCE_DIR WORK_DIR VEMRA_PROGRAM CMINPACK_SOURCE_DIR WERROR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ARCHES = {"x86_64": ("VEMRA-x64.xll", "pei-x86-64"), "i686": ("VEMRA-x86.xll", "pei-i386")}
ENTRY_POINTS = ["xlAutoOpen", "xlAutoClose", "xlAutoFree12", "xlAddInManagerInfo12", "VemraPercentB",
                "VemraPercentS", "VemraIR", "VemraStatus", "VemraGlucose", "VemraInsulin", "VemraSpecificInsulin",
                "VemraCPeptide"]
# What a file that the host loads from any folder may import: the system's own.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ws2_32.dll", "shell32.dll",
               "api-ms-win-crt-runtime-l1-1-0.dll"}
VALUE, NUM = "e:15", "e:36"
FORWARD = ["VEMRA.PERCENTB", "VEMRA.PERCENTS", "VEMRA.IR", "VEMRA.STATUS"]
REVERSE = [("VEMRA.GLUCOSE", "glucose"), ("VEMRA.INSULIN", "insulin"), ("VEMRA.SPECIFICINSULIN", "specificInsulin"),
           ("VEMRA.CPEPTIDE", "cPeptide")]
INSULIN_RANGE = "s:insulin out of range 20-400 pmol/l"
GLUCAGON = 's:unknown hormone kind \'glucagon\'; use "insulin", "specific-insulin" or "c-peptide"'

# Arguments in the host program's notation, and the command line giving the
# same numbers.
FORWARD_OK = [
    (["n:5", "n:60"], ["5", "60"]),
    (["n:8", "n:1.2", "s:c-peptide"], ["8", "1.2", "--hormone", "c-peptide"]),
    (["n:5", "n:60", "s:Specific Insulin"], ["5", "60", "--hormone", "specific-insulin"]),
    (["n:90", "n:10", "s:insulin", "s:mg/dl", "s:uU/ml"], ["4.995", "69.45"]),
    (["n:5", "n:10", "missing", "missing", "s:µU/ml", "n:6"], ["5", "60"]),
    (["n:8", "n:1200", "s:c-peptide", "missing", "s:pmol/l"], ["8", "1.2", "--hormone", "c-peptide"]),
]
# Arguments, the numbers' error and the status.
FORWARD_ERRORS = [
    (["nil", "n:60"], VALUE, "s:glucose missing"),
    (["n:5", "s:abc"], VALUE, "s:insulin not a number"),
    (["n:5", "e:7"], VALUE, "s:insulin not a number"),
    (["n:5", "n:500"], NUM, INSULIN_RANGE),
    (["n:5", "n:60", "s:glucagon"], VALUE, GLUCAGON),
    (["n:5", "n:1", "s:c-peptide", "missing", "s:ng/ml", "n:3.003"], NUM,
     "s:The conversion factor for C-peptide must be a number from 0.111 to 0.999 (nmol/l per ng/ml); the usual "
     "value is 0.333"),
    (["n:5", "n:1", "s:c-peptide", "missing", "s:ng/ml", "s:x"], VALUE,
     "s:The conversion factor for C-peptide must be a number from 0.111 to 0.999 (nmol/l per ng/ml); the usual "
     "value is 0.333"),
]
REVERSE_OK = [("n:100", "n:100"), ("n:80", "n:32.7")]
REVERSE_ERRORS = [(["nil", "n:100"], VALUE), (["s:x", "n:100"], VALUE), (["n:-5", "n:100"], NUM)]


class Failures:
    def __init__(self):
        self.count = 0

    def check(self, what, got, expected):
        if got != expected:
            self.count += 1
            print(f"FAIL {what}: got {got!r}, expected {expected!r}")


def command_line(vemra, arguments):
    done = subprocess.run([vemra, "--json", *arguments], capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def cross_build(source, work, arch, cminpack, werror):
    build = os.path.join(work, arch)
    subprocess.run(["cmake", "-S", os.path.join(source, "excel", "cross"), "-B", build,
                    f"-DCMAKE_TOOLCHAIN_FILE={source}/windows/toolchain/{arch}-w64-mingw32-posix.cmake",
                    "-DCMAKE_BUILD_TYPE=Release", f"-DVEMRA_WERROR={werror}",
                    f"-DVEMRA_CMINPACK_SOURCE_DIR={cminpack}"], check=True, capture_output=True)
    done = subprocess.run(["cmake", "--build", build, "-j", "4"], capture_output=True, text=True)
    if done.returncode != 0:
        print(done.stdout[-6000:], done.stderr[-6000:])
        raise SystemExit(f"FAIL the {arch} cross build")
    return build


def check_file(build, arch, failures):
    """Machine, undecorated exports and the system's DLLs only."""
    name, machine = ARCHES[arch]
    dump = subprocess.run([f"{arch}-w64-mingw32-objdump", "-p", os.path.join(build, name)], capture_output=True,
                          text=True, check=True).stdout
    failures.check(f"{name}: machine", f"file format {machine}" in dump, True)
    exports = set()
    in_exports = False
    imports = set()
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
            elif line.strip() == "":
                in_exports = False
    failures.check(f"{name}: exports", sorted(e for e in ENTRY_POINTS if e not in exports), [])
    failures.check(f"{name}: imports only the system's DLLs", sorted(imports - SYSTEM_DLLS), [])


def cases(vemra):
    """The case file's lines and, for each, the result expected."""
    lines = []
    for arguments, command in FORWARD_OK:
        expected = command_line(vemra, ["forward", *command])
        for function, value in zip(FORWARD, [expected["percentB"], expected["percentS"], None, "s:ok"]):
            lines.append(([function, *arguments], value if function != "VEMRA.IR" else ("ir", expected["percentS"])))
    for arguments, error, status in FORWARD_ERRORS:
        for function in FORWARD:
            lines.append(([function, *arguments], status if function == "VEMRA.STATUS" else error))
    for percent_b, percent_s in REVERSE_OK:
        expected = command_line(vemra, ["reverse", "--", percent_b[2:], percent_s[2:]])
        for function, key in REVERSE:
            lines.append(([function, percent_b, percent_s], expected[key]))
    for arguments, error in REVERSE_ERRORS:
        for function, _ in REVERSE:
            lines.append(([function, *arguments], error))
    # Ranges: their shape and order, one value beside a range, a kind per
    # row, two ranges of different shapes.
    first, second = command_line(vemra, ["forward", "5", "60"]), command_line(vemra, ["forward", "8", "95"])
    lines.append((["VEMRA.PERCENTB", "a:2,1:n:5;n:8", "a:2,1:n:60;n:95"],
                  f"a:2,1:{number(first['percentB'])};{number(second['percentB'])}"))
    lines.append((["VEMRA.PERCENTS", "n:5", "a:1,2:n:60;n:500"], f"a:1,2:{number(first['percentS'])};{NUM}"))
    lines.append((["VEMRA.PERCENTB", "a:2,1:n:5;n:5", "a:2,1:n:60;n:60", "a:2,1:s:insulin;s:glucagon"],
                  f"a:2,1:{number(first['percentB'])};{VALUE}"))
    lines.append((["VEMRA.STATUS", "a:2,1:n:5;nil", "a:2,1:n:60;n:60"], "a:2,1:s:ok;s:glucose missing"))
    lines.append((["VEMRA.PERCENTB", "a:2,1:n:5;n:8", "a:3,1:n:60;n:95;n:60"], VALUE))
    return lines


def number(value):
    return f"n:{float(value)!r}"


def matches(got, expected):
    if isinstance(expected, tuple):  # IR: 100 / %S, unrounded
        return got.startswith("n:") and abs(float(got[2:]) - 100 / expected[1]) <= 1e-12 * 100 / expected[1]
    if isinstance(expected, (int, float)):
        return got.startswith("n:") and float(got[2:]) == float(expected)
    if expected.startswith("a:"):
        head, items = got.split(":", 2)[:2], got.split(":", 2)[2:]
        want = expected.split(":", 2)
        if head != want[:2]:
            return False
        return all(matches(g, w if not w.startswith("n:") else float(w[2:]))
                   for g, w in zip(items[0].split(";"), want[2].split(";")))
    return got == expected


def run_host(build, work, vemra, failures):
    lines = cases(vemra)
    case_file = os.path.join(work, "cases.txt")
    with open(case_file, "w", encoding="utf-8") as out:
        for arguments, _ in lines:
            out.write("\t".join(arguments) + "\n")
    wine = shutil.which("wine64") or "/usr/lib/wine/wine64"
    with tempfile.TemporaryDirectory(prefix="vemra-xll-wine-") as prefix:
        env = {**os.environ, "WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=",
               "DISPLAY": ""}
        env.pop("WINEARCH", None)
        done = subprocess.run([wine, os.path.join(build, "vemra_xll_host.exe"),
                               "Z:" + os.path.join(build, ARCHES["x86_64"][0]).replace("/", "\\"),
                               "Z:" + case_file.replace("/", "\\")],
                              capture_output=True, text=True, encoding="utf-8", env=env, timeout=600)
        wineserver = shutil.which("wineserver") or "/usr/lib/wine/wineserver64"
        subprocess.run([wineserver, "-k"], env=env, capture_output=True)
    output = done.stdout.replace("\r", "").splitlines()
    for line in output:
        if line.startswith("FAIL"):
            failures.check("host", line, "")
    failures.check("host exit status", done.returncode, 0)
    registrations = [line.split("\t") for line in output if line.startswith("REGISTER")]
    check_registrations(registrations, failures)
    results = [line.split("\t") for line in output if line.startswith("RESULT")]
    failures.check("results", len(results), len(lines))
    for (arguments, expected), result in zip(lines, results):
        what = " ".join(arguments)
        failures.check(f"{what}: the case", result[1:-1], arguments)
        if not matches(result[-1], expected):
            failures.check(what, result[-1], expected)
    failures.check("the add-in's name", [line for line in output if line.startswith("INFO")],
                   ["INFO\ts:VEMRA worksheet functions"])


def check_registrations(registrations, failures):
    """Each function once, by its name, with its type text, category and help."""
    by_name = {r[3]: r for r in registrations}
    failures.check("registered functions", sorted(by_name),
                   sorted(FORWARD + [f for f, _ in REVERSE]))
    for name, fields in by_name.items():
        forward = name in FORWARD
        failures.check(f"{name}: type text", fields[2], "QQQQQQQ$" if forward else "QQQ$")
        failures.check(f"{name}: category", fields[6], "VEMRA")
        arguments = fields[4].split(",")
        failures.check(f"{name}: argument help", len(fields) - 10, len(arguments))
        failures.check(f"{name}: every help text", all(fields[9:]), True)


def main(source, work, vemra, cminpack, werror):
    failures = Failures()
    os.makedirs(work, exist_ok=True)
    builds = {arch: cross_build(source, work, arch, cminpack, werror) for arch in ARCHES}
    for arch, build in builds.items():
        check_file(build, arch, failures)
    run_host(builds["x86_64"], work, vemra, failures)
    if failures.count:
        print(f"{failures.count} check(s) failed")
        return 1
    print("VEMRA.xll: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
