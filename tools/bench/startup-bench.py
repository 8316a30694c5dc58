#!/usr/bin/python3
"""Start-up benchmark: how long one process of the calculator and of `vemra
forward` takes from exec to exit, and how many times each writes a file to
disk (fsync calls), for one or more build folders side by side in one run.

    tools/bench/startup-bench.py [--runs N] BUILD_DIR [BUILD_DIR...]

The calculator runs on Qt's offscreen platform in its self-check mode: it
opens its window, enters the reference case once its event loop runs,
calculates, prints the results and exits; the time until that line arrives is
the time to the event loop plus one calculation, and the time to exit adds
the program's teardown. Every process runs with a fresh home folder under the current
directory's file system (so that writes reach a real disk, not tmpfs) with the
build's component library registered in it. Timed runs are later starts (the
settings file exists); fsync calls are counted for the first start and for a
later one. Prints medians and the machine's load average at the time.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def registered_home(build, parent):
    home = tempfile.mkdtemp(prefix="startup-bench-", dir=parent)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_RUNTIME_DIR=home)
    env.pop("VEMRA_REGISTRY", None)
    # A build from before the tool took its installed name has tools/regsvr/regsvr.
    regsvr = os.path.join(build, "tools/regsvr/vemra-regsvr")
    if not os.path.exists(regsvr):
        regsvr = os.path.join(build, "tools/regsvr/regsvr")
    subprocess.run([regsvr, os.path.join(build, "server/libVEMRACore.so")],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    return home, env


def programs(build):
    return {
        "calculator": ([os.path.join(build, "app/vemra2-calculator")],
                       {"QT_QPA_PLATFORM": "offscreen", "VEMRA_CALCULATOR_CHECK": "1"}),
        "vemra forward": ([os.path.join(build, "tools/vemra/vemra"), "forward", "5.0", "60"], {}),
    }


def remove_settings(env):
    shutil.rmtree(env["XDG_CONFIG_HOME"], ignore_errors=True)


def timed_run(command, env):
    """Milliseconds to the first line of output and to the exit."""
    start = time.perf_counter()
    with subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as process:
        process.stdout.readline()
        first_line = time.perf_counter()
        process.stdout.read()
        if process.wait() != 0:
            raise SystemExit(f"{command[0]} failed")
    end = time.perf_counter()
    return (first_line - start) * 1000, (end - start) * 1000


def time_runs(command, env, runs):
    times = [timed_run(command, env) for _ in range(runs)]
    return statistics.median(t[0] for t in times), statistics.median(t[1] for t in times)


def fsync_count(command, env):
    if not shutil.which("strace"):
        return "-"
    trace = subprocess.run(["strace", "-f", "-c", "-e", "trace=fsync,fdatasync", "-o", "/dev/stderr"] + command,
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return sum(int(line.split()[3]) for line in trace.stderr.splitlines()
               if line.strip().endswith(("fsync", "fdatasync")) and len(line.split()) >= 5)


def fsync_first_and_later(command, env):
    remove_settings(env)
    first = fsync_count(command, env)
    return f"{first}/{fsync_count(command, env)}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=41)
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    print(f"load average at start: {os.getloadavg()[0]:.2f}")
    print("medians of", args.runs, "runs")
    print(f"{'build':<28} {'program':<14} {'output ms':>10} {'exit ms':>8} {'fsync first/later':>18}")
    for build in args.builds:
        home, env = registered_home(os.path.abspath(build), os.getcwd())
        try:
            for name, (command, extra) in programs(os.path.abspath(build)).items():
                run_env = dict(env, **extra)
                # A first run warms the page cache.
                subprocess.run(command, env=run_env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                to_output, to_exit = time_runs(command, run_env, args.runs)
                syncs = fsync_first_and_later(command, run_env)
                print(f"{build:<28} {name:<14} {to_output:>10.2f} {to_exit:>8.2f} {syncs:>18}")
        finally:
            shutil.rmtree(home)
    print(f"load average at end: {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    sys.exit(main())
