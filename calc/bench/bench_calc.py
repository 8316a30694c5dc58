"""10,000 rows of typical fasting lab values through VEMRA.PERCENTB, VEMRA.PERCENTS
and VEMRA.IR in headless LibreOffice Calc, once as a formula per cell and once as
one array formula per column, against `vemra batch` on the same rows (on every
core, and on one). Prints the times and the formulas' cost per cell beyond the
engine's own; not a test.

    /usr/bin/python3 calc/bench/bench_calc.py build/calc/vemra.oxt build/tools/vemra/vemra [ROWS]
"""
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import test_calc  # noqa: E402  (the test's profile and office helpers)

FUNCTIONS = ("PERCENTB", "PERCENTS", "IR")
OTHER_SEED = 16  # the rows that replace the first ones


def lab_values(rows, seed=15):
    """Glucose to 0.1 mmol/l around 5.5, insulin to 1 pmol/l around 60, the
    precision a laboratory reports."""
    rng = random.Random(seed)
    glucose = [round(min(max(rng.lognormvariate(1.7047, 0.18), 3), 25), 1) for _ in range(rows)]
    insulin = [float(round(min(max(rng.lognormvariate(4.0943, 0.5), 20), 400))) for _ in range(rows)]
    return glucose, insulin


def batch_seconds(vemra, folder, glucose, insulin, jobs):
    source = os.path.join(folder, "rows.csv")
    with open(source, "w") as out:
        out.write("glucose,insulin\n")
        out.writelines(f"{g},{i}\n" for g, i in zip(glucose, insulin))
    command = [vemra, "batch", source, "-o", os.path.join(folder, "out.csv"), "--no-progress"]
    if jobs:
        command += ["--jobs", str(jobs)]
    start = time.perf_counter()
    subprocess.run(command, check=True, capture_output=True)
    return time.perf_counter() - start


def sheet_seconds(desktop, glucose, insulin, arrays):
    """Seconds to enter the formulas (through UNO, computed as they are
    entered), to compute the whole sheet again (the same inputs), and to
    compute it after every input changed (other rows, which no memo holds),
    and the cells without a number."""
    import uno

    hidden = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
    hidden.Name, hidden.Value = "Hidden", True
    document = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
    sheet = document.Sheets.getByIndex(0)
    rows = len(glucose)
    sheet.getCellRangeByName(f"A1:B{rows}").setDataArray(tuple(zip(glucose, insulin)))
    results = sheet.getCellRangeByName(f"C1:E{rows}")
    start = time.perf_counter()
    if arrays:
        for column, function in zip("CDE", FUNCTIONS):
            sheet.getCellRangeByName(f"{column}1:{column}{rows}").setArrayFormula(
                f"=VEMRA.{function}(A1:A{rows};B1:B{rows})")
    else:
        results.setFormulaArray(tuple(tuple(f"=VEMRA.{f}(A{r};B{r})" for f in FUNCTIONS)
                                      for r in range(1, rows + 1)))
    values = results.getDataArray()
    entered = time.perf_counter() - start
    start = time.perf_counter()
    document.calculateAll()
    values = results.getDataArray()
    computed = time.perf_counter() - start
    new_glucose, new_insulin = lab_values(rows, seed=OTHER_SEED)
    start = time.perf_counter()
    sheet.getCellRangeByName(f"A1:B{rows}").setDataArray(tuple(zip(new_glucose, new_insulin)))
    values = results.getDataArray()
    changed = time.perf_counter() - start
    failed = sum(1 for row in values for value in row if not isinstance(value, float))
    document.close(True)
    return entered, computed, changed, failed


def main(oxt, vemra, rows="10000"):
    rows = int(rows)
    glucose, insulin = lab_values(rows)
    with tempfile.TemporaryDirectory(prefix="vemra-calc-bench-") as folder:
        profile = test_calc.make_profile(folder, oxt)
        batch_all = batch_seconds(vemra, folder, glucose, insulin, 0)
        batch_one = batch_seconds(vemra, folder, glucose, insulin, 1)
        with test_calc.Office(profile) as office:
            desktop = office.desktop
            cells = sheet_seconds(desktop, glucose, insulin, arrays=False)
            arrays = sheet_seconds(desktop, glucose, insulin, arrays=True)
    cell_count = rows * len(FUNCTIONS)
    print(f"{rows} rows x {len(FUNCTIONS)} functions ({cell_count} cells)")
    print(f"  vemra batch, every core              {batch_all:8.3f} s")
    print(f"  vemra batch --jobs 1                 {batch_one:8.3f} s")
    for label, (entered, computed, changed, failed) in (("a formula per cell", cells),
                                                        ("an array formula per column", arrays)):
        print(f"  Calc, {label:<30} entered {entered:8.3f} s, computed again {computed:8.3f} s, "
              f"with new inputs {changed:8.3f} s  ({failed} cells without a number)")
    for what, seconds in (("computed again", cells[1]), ("with new inputs", cells[2])):
        beyond = (seconds - batch_one) / cell_count * 1e6
        print(f"  a formula per cell, {what}: cost per cell beyond the engine's own (batch --jobs 1): {beyond:.1f} us")
    for what, seconds in (("computed again", arrays[1]), ("with new inputs", arrays[2])):
        print(f"  array formulas {what} / batch on every core: {seconds / batch_all:.2f}x")


if __name__ == "__main__":
    main(*sys.argv[1:])
