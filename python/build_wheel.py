"""Stages the package beside the extension that CMake built, copies in the
shared libraries the extension needs that a plain system may lack, and builds
the wheel with pip, offline and without build isolation.

    build_wheel.py SOURCE_DIR STAGE_DIR EXTENSION VERSION DIST_DIR LIBRARY...
"""
import glob
import os
import shutil
import subprocess
import sys

# What every build of the package carries besides the extension: its Python
# files, the build description, the description page and the licence.
PROJECT_FILES = ["setup.py", "pyproject.toml", "README.txt"]
OFFLINE = {"PIP_NO_INDEX": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1"}


def stage_package(source, stage, version):
    """A fresh STAGE with the package and the project's version in it."""
    package = os.path.join(stage, "vemra")
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(package)
    for name in glob.glob(os.path.join(source, "vemra", "*.py")):
        shutil.copy2(name, package)
    for name in PROJECT_FILES:
        shutil.copy2(os.path.join(source, name), stage)
    shutil.copy2(os.path.join(source, os.pardir, "LICENSE"), stage)
    with open(os.path.join(package, "_version.py"), "w") as f:
        f.write(f'__version__ = "{version}"\n')
    return package


def copy_licence_of(library, stage):
    """The Debian copyright file of the package that installed LIBRARY, as
    <name>-copyright.txt beside the licence: a library carried in the wheel
    brings its licence with it."""
    found = subprocess.run(["dpkg-query", "-S", os.path.realpath(library)], capture_output=True, text=True)
    if found.returncode != 0:
        sys.exit(f"no Debian package owns {library}, so its licence cannot go into the wheel")
    package = found.stdout.split(":")[0]
    name = os.path.basename(library).split(".so")[0].removeprefix("lib")
    shutil.copy2(os.path.join("/usr/share/doc", package, "copyright"), os.path.join(stage, f"{name}-copyright.txt"))


def replace_old(dist, pattern):
    os.makedirs(dist, exist_ok=True)
    for old in glob.glob(os.path.join(dist, pattern)):
        os.remove(old)


def main(source, stage, extension, version, dist, libraries):
    package = stage_package(source, stage, version)
    shutil.copy2(extension, package)
    for library in libraries:  # copied under the name the extension asks for
        shutil.copy2(os.path.realpath(library), os.path.join(package, os.path.basename(library)))
        copy_licence_of(library, stage)
    replace_old(dist, "vemra-*.whl")
    env = dict(os.environ, **OFFLINE)
    subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps", "--no-index",
                    "-q", "-w", dist, stage], check=True, env=env, cwd=stage)


if __name__ == "__main__":
    main(*sys.argv[1:6], sys.argv[6:])
