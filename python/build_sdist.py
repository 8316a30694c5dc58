"""Stages the source distribution of the package: its Python files, the
extension's source, the engine's, the calculator's rules, the column core and
the MINPACK routines, each under src/ at its place in the project, and the
build's numeric flags, and packs it with the build backend that pyproject.toml
names.

    build_sdist.py SOURCE_DIR PROJECT_DIR STAGE_DIR VERSION DIST_DIR MINPACK_DIR ROUTINES NUMERIC_FLAGS SOURCE...

SOURCE are the project's C++ files the extension compiles (absolute); the
project's headers they include come with them. A source that the build writes
(the embedded catalogues) is given as PATH=PLACE, PLACE its path under src/. MINPACK_DIR holds the unpacked
routines, their headers and their copyright notice; ROUTINES names the routines,
separated by commas. NUMERIC_FLAGS is the build's manifest of numeric flags by
compiler family, which setup.py reads as src/NumericFlags.txt.
"""
import glob
import os
import re
import shutil
import subprocess
import sys

from build_wheel import OFFLINE, replace_old, stage_package

MINPACK_NOTICE = "CopyrightMINPACK.txt"
# Folders the extension's includes are found in besides the project's root;
# setup.py names the same under src/.
SOURCE_FOLDERS = [os.path.join("capi", "columns")]


def copy_into(stage, project, path, place=None):
    target = os.path.join(stage, "src", place or os.path.relpath(path, project))
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copy2(path, target)


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def included_headers(project, sources, folders):
    """The project's headers that SOURCES include, directly or not, each found
    beside the file that includes it or in one of FOLDERS."""
    found, pending = set(), list(sources)
    while pending:
        path = pending.pop()
        with open(path, encoding="utf-8") as f:
            names = INCLUDE.findall(f.read())
        for name in names:
            for folder in [os.path.dirname(path)] + folders:
                header = os.path.normpath(os.path.join(folder, name))
                if os.path.isfile(header) and header.startswith(project + os.sep):
                    if header not in found:
                        found.add(header)
                        pending.append(header)
                    break
    return sorted(found)


def stage_sources(stage, project, sources, module):
    """The project's SOURCES and the headers they and the extension's MODULE
    include, under src/ at their places in the project."""
    folders = [project] + [os.path.join(project, f) for f in SOURCE_FOLDERS]
    places = dict(source.split("=", 1) if "=" in source else (source, None) for source in sources)
    paths = list(places)
    for path in paths + included_headers(project, paths + [module], folders):
        copy_into(stage, project, path, places.get(path))


def stage_minpack(stage, minpack, routines):
    target = os.path.join(stage, "src", "minpack")
    os.makedirs(target)
    for name in [f"{r}.c" for r in routines] + [MINPACK_NOTICE]:
        shutil.copy2(os.path.join(minpack, name), target)
    for header in glob.glob(os.path.join(minpack, "*.h")):
        shutil.copy2(header, target)


def main(source, project, stage, version, dist, minpack, routines, numeric_flags, sources):
    stage_package(source, stage, version)
    shutil.copy2(os.path.join(source, "MANIFEST.in"), stage)
    module = os.path.join(source, "src", "module.cpp")
    os.makedirs(os.path.join(stage, "src"))
    shutil.copy2(module, os.path.join(stage, "src"))
    stage_sources(stage, project, sources, module)
    stage_minpack(stage, minpack, routines)
    shutil.copy2(numeric_flags, os.path.join(stage, "src", "NumericFlags.txt"))
    replace_old(dist, "vemra-*.tar.gz")
    backend = "import sys; from setuptools import build_meta; print(build_meta.build_sdist(sys.argv[1]))"
    subprocess.run([sys.executable, "-c", backend, dist], check=True, cwd=stage, env=dict(os.environ, **OFFLINE))


if __name__ == "__main__":
    main(*sys.argv[1:7], sys.argv[7].split(","), sys.argv[8], sys.argv[9:])
