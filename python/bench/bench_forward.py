"""One million rows of typical fasting lab values through vemra.forward, against
`vemra batch` on the same rows and cores, and against the per-row loop a user
would otherwise write. Prints rows per second; not a test.

    PYTHONPATH=build/python/stage /usr/bin/python3 python/bench/bench_forward.py build/tools/vemra/vemra [ROWS]
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd

import vemra


def lab_values(rows, seed=15):
    """Glucose to 0.1 mmol/l around 5.5, insulin to 1 pmol/l around 60: the
    precision a laboratory reports, so values repeat as they do in cohorts."""
    rng = np.random.default_rng(seed)
    glucose = np.round(np.clip(rng.lognormal(np.log(5.5), 0.18, rows), 3, 25), 1)
    insulin = np.round(np.clip(rng.lognormal(np.log(60), 0.5, rows), 20, 400), 0)
    return glucose, insulin


def rate(label, rows, seconds):
    print(f"{label:<48} {rows:>9} rows {seconds:8.2f} s {rows / seconds:>12,.0f} rows/s")
    return rows / seconds


def main(cli, rows):
    glucose, insulin = lab_values(rows)
    print(f"{len(os.sched_getaffinity(0))} cores; {len(np.unique(glucose + 1000 * insulin))} distinct pairs")
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "cohort.csv")
        pd.DataFrame({"id": np.arange(rows), "Glucose": glucose, "Insulin": insulin}).to_csv(source, index=False)
        start = time.perf_counter()
        subprocess.run([cli, "batch", source, "-o", os.path.join(work, "out.csv"), "--hormone", "insulin"],
                       check=True, stderr=subprocess.DEVNULL)
        batch = rate("vemra batch (CSV in and out, all cores)", rows, time.perf_counter() - start)

    start = time.perf_counter()
    result = vemra.forward(glucose, insulin)
    forward = rate("vemra.forward (arrays, all cores)", rows, time.perf_counter() - start)
    assert (result.code == 0).mean() > 0.99
    start = time.perf_counter()
    vemra.forward(glucose, insulin, threads=1)
    rate("vemra.forward (arrays, one thread)", rows, time.perf_counter() - start)

    frame = pd.DataFrame({"Glucose": glucose, "Insulin": insulin})
    start = time.perf_counter()
    vemra.calculate(frame)
    rate("vemra.calculate (DataFrame, all cores)", rows, time.perf_counter() - start)

    loop_rows = min(rows, 20000)
    start = time.perf_counter()
    for g, i in zip(glucose[:loop_rows].tolist(), insulin[:loop_rows].tolist()):
        vemra.forward(g, i)
    loop = rate("per-row loop of vemra.forward(scalar, scalar)", loop_rows, time.perf_counter() - start)
    print(f"vemra.forward / vemra batch: {forward / batch:.2f}; vemra.forward / per-row loop: {forward / loop:.0f}")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000)
