"""vemra.dask.calculate on a local cluster of two single-thread worker
processes against its peer, vemra.calculate with two threads in one process,
on the same cohort of typical fasting lab values. Each round starts both
afresh (new processes, so new memos), times a first and a second run of
each, the two in turn, and prints each time and the ratios' minimum and
median. Not a test.

    PYTHONPATH=build/python/stage /usr/bin/python3 python/bench/bench_dask.py [ROWS] [PARTITIONS] [ROUNDS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import dask.dataframe as dd
import distributed
import pandas as pd

import vemra
import vemra.dask
from bench_forward import lab_values

PEER_THREADS = 2
WORKERS = 2


def lab_frame(rows):
    glucose, insulin = lab_values(rows)
    return pd.DataFrame({"Glucose": glucose, "Insulin": insulin})


def peer_round(rows):
    """A first and a second vemra.calculate with two threads, in a process
    of its own: the process's memo starts empty, as the workers' do."""
    script = (f"import sys; sys.path.insert(0, {os.path.dirname(os.path.abspath(__file__))!r})\n"
              "import time, vemra, bench_dask\n"
              f"frame = bench_dask.lab_frame({rows})\n"
              "for _ in range(2):\n"
              "    start = time.perf_counter()\n"
              f"    vemra.calculate(frame, threads={PEER_THREADS})\n"
              "    print(time.perf_counter() - start)\n")
    out = subprocess.run([sys.executable, "-c", script], check=True, capture_output=True, text=True).stdout
    return [float(line) for line in out.split()]


def cluster_round(frame, partitions, work):
    """A first and a second vemra.dask.calculate on new workers, the results
    kept on the workers (as a run that writes them there), and the results."""
    with distributed.LocalCluster(n_workers=WORKERS, threads_per_worker=1, dashboard_address=None,
                                  local_directory=work) as cluster, distributed.Client(cluster):
        lazy = dd.from_pandas(frame, npartitions=partitions).persist()
        distributed.wait(lazy)  # the cohort is on the workers, as it is when they read it themselves
        times, runs = [], []
        # The second run names the unit that the first takes from the header,
        # so that dask does not hand back the first run's results.
        for units in ({}, {"glucose_unit": "mmol/l"}):
            start = time.perf_counter()
            runs.append(vemra.dask.calculate(lazy, **units).persist())
            distributed.wait(runs[-1])
            times.append(time.perf_counter() - start)
        return times, runs[0].compute()


def spread(label, ratios):
    print(f"{label}: min {min(ratios):.2f}, median {statistics.median(ratios):.2f}")


def main(rows, partitions, rounds):
    frame = lab_frame(rows)
    print(f"{len(os.sched_getaffinity(0))} cores, {rows} rows, {partitions} partitions, {rounds} rounds")
    firsts, seconds = [], []
    with tempfile.TemporaryDirectory() as work:
        for round_ in range(rounds):
            peer = peer_round(rows)
            cluster, results = cluster_round(frame, partitions, work)
            if round_ == 0:
                pd.testing.assert_frame_equal(results, vemra.calculate(frame))
            print(f"round {round_ + 1}: one process, {PEER_THREADS} threads: {peer[0]:.3f} s, then {peer[1]:.3f} s; "
                  f"{WORKERS} single-thread workers: {cluster[0]:.3f} s, then {cluster[1]:.3f} s")
            firsts.append(cluster[0] / peer[0])
            seconds.append(cluster[1] / peer[1])
    spread(f"{WORKERS} workers / one process with {PEER_THREADS} threads, first run", firsts)
    spread(f"{WORKERS} workers / one process with {PEER_THREADS} threads, second run", seconds)


if __name__ == "__main__":
    arguments = [int(a) for a in sys.argv[1:]]
    main(*(arguments + [2_000_000, 8, 5][len(arguments):]))
