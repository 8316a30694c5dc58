#!/usr/bin/env python3
"""Runs the README's examples as a reader would, in a fresh folder.

Every code block that follows a line `<!-- example -->` in README.md is run in
order: sh blocks with bash, python blocks with the interpreter of the `venv`
that an earlier sh block made (else this one), r blocks with Rscript and the
personal library `rlib` an earlier sh block installed into. The folder holds
`build` (this build's folder) and `examples` (the shipped examples), so the
commands run exactly as the README writes them.

    run_readme_examples.py README BUILD_DIR EXAMPLES_DIR
"""
import os
import re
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


def command_for(language, code, folder):
    if language in ("sh", "bash", "shell"):
        return ["bash", "-euo", "pipefail", "-c", code]
    if language == "python":
        venv_python = os.path.join(folder, "venv", "bin", "python")
        return [venv_python if os.path.exists(venv_python) else sys.executable, "-c", code]
    if language == "r":
        return ["Rscript", "-e", code]
    sys.exit(f"no way to run a {language} example")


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
            result = subprocess.run(command_for(language, code, folder), cwd=folder, env=env, timeout=TIMEOUT)
            if result.returncode != 0:
                sys.exit(f"example {number} ({language}) failed with exit status {result.returncode}")
    print(f"{len(blocks)} passed, 0 failed")


if __name__ == "__main__":
    main()
