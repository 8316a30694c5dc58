"""A repeated vemra.calculate on a lab-like frame against the first call on
it: the process's memo makes the second call calculate only the pairs it has
not seen. Each round is a process of its own (so its memo starts empty) that
times a first and a second call on the same frame, keeping both results as a
notebook does; prints each round and the ratio's minimum and median. Not a
test.

    PYTHONPATH=build/python/stage /usr/bin/python3 python/bench/bench_repeat.py [ROWS] [ROUNDS]
"""
import os
import statistics
import subprocess
import sys
import time

import pandas as pd

import vemra
from bench_forward import lab_values


def lab_frame(rows):
    glucose, insulin = lab_values(rows)
    return pd.DataFrame({"Glucose": glucose, "Insulin": insulin})


def first_and_second(rows):
    """The seconds of a first and a second vemra.calculate on one frame."""
    frame = lab_frame(rows)
    kept, seconds = [], []
    for _ in range(2):
        start = time.perf_counter()
        kept.append(vemra.calculate(frame))
        seconds.append(time.perf_counter() - start)
    return seconds


def round_in_a_new_process(rows):
    script = (f"import sys; sys.path.insert(0, {os.path.dirname(os.path.abspath(__file__))!r})\n"
              f"import bench_repeat; print(*bench_repeat.first_and_second({rows}))\n")
    out = subprocess.run([sys.executable, "-c", script], check=True, capture_output=True, text=True).stdout
    return [float(value) for value in out.split()]


def main(rows, rounds):
    print(f"{len(os.sched_getaffinity(0))} cores, {rows} rows, {rounds} rounds")
    ratios = []
    for round_ in range(rounds):
        first, second = round_in_a_new_process(rows)
        print(f"round {round_ + 1}: first call {first * 1000:.1f} ms, second call {second * 1000:.1f} ms")
        ratios.append(second / first)
    print(f"second call / first call: min {min(ratios):.2f}, median {statistics.median(ratios):.2f}")


if __name__ == "__main__":
    arguments = [int(a) for a in sys.argv[1:]]
    main(*(arguments + [400_000, 9][len(arguments):]))
