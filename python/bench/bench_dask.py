"""Rows per second of vemra.dask.calculate on a local cluster of two worker
processes against vemra.calculate in one process (every core), on the same
cohort of typical fasting lab values. Prints the figures; not a test.

    PYTHONPATH=build/python/stage /usr/bin/python3 python/bench/bench_dask.py [ROWS] [PARTITIONS]
"""
import os
import sys
import tempfile
import time

import dask.dataframe as dd
import distributed
import pandas as pd

import vemra
import vemra.dask
from bench_forward import lab_values, rate


def main(rows, partitions):
    glucose, insulin = lab_values(rows)
    frame = pd.DataFrame({"Glucose": glucose, "Insulin": insulin})
    print(f"{len(os.sched_getaffinity(0))} cores, {rows} rows, {partitions} partitions")
    start = time.perf_counter()
    expected = vemra.calculate(frame)
    one = rate("vemra.calculate, one process", rows, time.perf_counter() - start)
    with tempfile.TemporaryDirectory() as work, \
            distributed.LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None,
                                     local_directory=work) as cluster, distributed.Client(cluster):
        lazy = dd.from_pandas(frame, npartitions=partitions)
        lazy = lazy.persist()  # the cohort is on the workers, as it is when they read it themselves
        distributed.wait(lazy)
        start = time.perf_counter()
        result = vemra.dask.calculate(lazy).compute()
        two = rate("vemra.dask.calculate, two worker processes", rows, time.perf_counter() - start)
    pd.testing.assert_frame_equal(result, expected)
    print(f"two workers / one process: {two / one:.2f}")


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 2_000_000, int(sys.argv[2]) if len(sys.argv) > 2 else 8)
