#!/usr/bin/env python3
"""Runs the README's examples as a reader would, in a fresh folder.

Every code block that follows a line `<!-- example -->` in README.md is saved
as a script file and run in order, as a reader who saves it runs it: sh blocks
with bash, python blocks with the interpreter of the `venv` that an earlier sh
block made (else this one), r blocks with Rscript and the personal library
`rlib` an earlier sh block installed into. A script differs from code given
on the command line where it matters: processes that Python's multiprocessing
spawns import the script again. The folder holds
`build` (this build's folder) and `examples` (the shipped examples), so the
commands run exactly as the README writes them.

    run_readme_examples.py README BUILD_DIR EXAMPLES_DIR
"""
import os
import re
import signal
import subprocess
import sys
import tempfile

MARKER = "<!-- example -->"
BLOCK = re.compile(r"```(\w+)\n(.*?)```", re.S)
TIMEOUT = 900  # seconds for one block: installing the R package compiles the engine


def examples(readme_text):
    """The marked blocks as (language, code), in the README's order."""
    found = []
    for part in readme_text.split(MARKER)[1:]:
        match = BLOCK.match(part.lstrip("\n"))
        if not match:
            sys.exit(f"a {MARKER} line is not followed by a code block")
        found.append((match.group(1).lower(), match.group(2)))
    return found


SUFFIXES = {"sh": ".sh", "bash": ".sh", "shell": ".sh", "python": ".py", "r": ".R"}


def command_for(language, script, folder):
    if language in ("sh", "bash", "shell"):
        return ["bash", "-euo", "pipefail", script]
    if language == "python":
        venv_python = os.path.join(folder, "venv", "bin", "python")
        return [venv_python if os.path.exists(venv_python) else sys.executable, script]
    if language == "r":
        return ["Rscript", script]
    sys.exit(f"no way to run a {language} example")


def saved(language, code, number, folder):
    """The example saved as a script file in the folder, as a reader saves it."""
    if language not in SUFFIXES:
        sys.exit(f"no way to run a {language} example")
    script = f"example-{number}{SUFFIXES[language]}"
    with open(os.path.join(folder, script), "w", encoding="utf-8") as f:
        f.write(code)
    return script


def run(command, folder, env):
    """The example's exit status; one that outlasts TIMEOUT ends with every
    process it started (a cluster's workers too) and fails."""
    process = subprocess.Popen(command, cwd=folder, env=env, start_new_session=True)
    try:
        return process.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        sys.exit(f"{command[-1]} did not finish in {TIMEOUT} s")


def main():
    readme, build, example_dir = sys.argv[1:4]
    with open(readme, encoding="utf-8") as f:
        blocks = examples(f.read())
    if not blocks:
        sys.exit("the README marks no example")
    with tempfile.TemporaryDirectory() as folder:
        os.symlink(os.path.abspath(build), os.path.join(folder, "build"))
        os.symlink(os.path.abspath(example_dir), os.path.join(folder, "examples"))
        # Debian's python3 and R, as the README assumes, ahead of any other on the path.
        env = dict(os.environ, PATH="/usr/bin:" + os.environ.get("PATH", ""), PIP_NO_INDEX="1")
        for number, (language, code) in enumerate(blocks, 1):
            print(f"--- example {number} ({language})\n{code}", flush=True)
            script = saved(language, code, number, folder)
            status = run(command_for(language, script, folder), folder, env)
            if status != 0:
                sys.exit(f"example {number} ({language}) failed with exit status {status}")
    print(f"{len(blocks)} passed, 0 failed")


if __name__ == "__main__":
    main()
