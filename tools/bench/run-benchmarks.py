#!/usr/bin/python3
"""Runs every benchmark that measures a channel against its peer, each
interleaved with its peer in its own run, and prints one table of the ratios
(minimum and median of the pairs) with the aim of each. Not a test: the
figures are printed, never judged.

    tools/bench/run-benchmarks.py BUILD [WINDOWS_CROSS_BUILD]

BUILD is a build folder with the benchmarks, the Python package's stage and
the page (emscripten); WINDOWS_CROSS_BUILD, the x86_64 cross build folder of
the Windows tests, adds the calculator's start under Wine. A benchmark that
cannot run says why in its row. `make bench` runs this.
"""
import os
import re
import subprocess
import sys
from typing import NamedTuple

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
PYTHON = "/usr/bin/python3"
MOST_JOBS = 8
# The pairs' spread as each benchmark prints it: "min 0.41, median 0.43".
SPREAD = re.compile(r"min ([0-9.]+), median ([0-9.]+)")
# The Windows start benchmark's: "program/peer median 1.76x  min 1.60".
START_SPREAD = re.compile(r"median ([0-9.]+)x\s+min ([0-9.]+)")


class Benchmark(NamedTuple):
    channel: str
    peer: str
    aim: str
    command: list
    environment: dict
    line: str  # a text of the line that holds the figures
    timeout: int


def start_figures(line):
    median, least = START_SPREAD.search(line).groups()
    return least, median


def benchmarks(build, windows_build):
    stage = {"PYTHONPATH": os.pathsep.join([os.path.join(build, "python", "stage"),
                                             os.path.join(SOURCE, "python", "bench")])}
    jobs = min(MOST_JOBS, len(os.sched_getaffinity(0)))
    listed = [
        Benchmark("page, WebAssembly in Chromium", "the native library, same inputs", "at most 1.2",
                  ["node", os.path.join(SOURCE, "web", "bench", "web-bench.mjs"), os.path.join(build, "web"),
                   os.path.join(build, "web-build", "bench", "web_native_calls")], {}, "round by round", 600),
        Benchmark("Python, repeated vemra.calculate, 400,000 lab rows", "the first call", "at most 0.3",
                  [PYTHON, os.path.join(SOURCE, "python", "bench", "bench_repeat.py"), "400000", "9"], stage,
                  "second call / first call", 600),
        Benchmark("Dask, 2 single-thread workers, 2,000,000 lab rows", "one process with 2 threads", "at most 1.2",
                  [PYTHON, os.path.join(SOURCE, "python", "bench", "bench_dask.py"), "2000000", "8", "5"], stage,
                  "first run", 900),
        Benchmark(f"batch, lab rows, {jobs} cores (speed-up)", "1 core", f"at least {0.75 * jobs:g}",
                  [os.path.join(build, "tools", "vemra", "bench", "vemra_batch_bench"), "--cohort", "lab",
                   "--hormone", "insulin", "--jobs", str(jobs), "--runs", "7"], {}, "run by run", 900),
    ]
    if windows_build:
        listed.append(Benchmark("Windows calculator start under Wine", "a bare Win32 window", "at most 1.5",
                                [os.path.join(SOURCE, "windows", "bench", "run-start-bench.sh"), windows_build, "20"],
                                {}, "program/peer", 900))
    return listed


def run(benchmark):
    """(min, median) of the benchmark's pairs, or why there are none."""
    try:
        done = subprocess.run(benchmark.command, env={**os.environ, **benchmark.environment}, capture_output=True,
                              text=True, timeout=benchmark.timeout)
    except (OSError, subprocess.TimeoutExpired) as failure:
        return None, f"did not run: {failure}"
    sys.stdout.write(done.stdout)
    lines = [line for line in done.stdout.splitlines() if benchmark.line in line]
    if done.returncode != 0 or not lines:
        last = (done.stderr.strip().splitlines() or ["no figures"])[-1]
        return None, f"failed (exit {done.returncode}): {last}"
    if benchmark.line == "program/peer":
        return start_figures(lines[-1]), ""
    return SPREAD.search(lines[-1]).groups(), ""


def main(arguments):
    if len(arguments) not in (1, 2):
        sys.exit(__doc__)
    build = os.path.abspath(arguments[0])
    windows_build = os.path.abspath(arguments[1]) if len(arguments) > 1 else None
    rows = []
    for benchmark in benchmarks(build, windows_build):
        print(f"== {benchmark.channel} against {benchmark.peer}", flush=True)
        figures, problem = run(benchmark)
        rows.append((benchmark, figures, problem))
    print()
    print("| Channel | Peer | min | median | Aim |")
    print("|---|---|---|---|---|")
    for benchmark, figures, problem in rows:
        least, median = figures if figures else (problem, "")
        print(f"| {benchmark.channel} | {benchmark.peer} | {least} | {median} | {benchmark.aim} |")
    if not windows_build:
        print("(the Windows calculator's start: give the x86_64 cross build folder of the Windows tests)")


if __name__ == "__main__":
    main(sys.argv[1:])
