"""Installs the newest package from DIST (a wheel, or the source distribution,
which pip then compiles) into a new virtual environment in a temporary folder
and runs pytest on TESTS there, from outside the tree. Offline: pip takes no
index and no build isolation, and the environment sees Debian's packages.

    run_in_venv.py wheel|sdist DIST TESTS VEMRA_CLI [PYTEST_ARGUMENT...]
"""
import glob
import os
import subprocess
import sys
import tempfile

PACKAGES = {"wheel": "vemra-*.whl", "sdist": "vemra-*.tar.gz"}


def main(kind, dist, tests, cli, pytest_arguments):
    found = sorted(glob.glob(os.path.join(dist, PACKAGES[kind])), key=os.path.getmtime)
    if not found:
        sys.exit(f"no {kind} in {dist}; build the target vemra_python_wheel")
    with tempfile.TemporaryDirectory(prefix="vemra-venv-") as root:
        venv = os.path.join(root, "venv")
        subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", venv], check=True)
        python = os.path.join(venv, "bin", "python")
        env = dict(os.environ, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1", VEMRA_CLI=cli,
                   VEMRA_INSTALLED_FROM=kind, PYTHONDONTWRITEBYTECODE="1")
        env.pop("PYTHONPATH", None)
        subprocess.run([python, "-m", "pip", "install", "-q", "--no-index", "--no-deps", "--no-build-isolation",
                        found[-1]], check=True, env=env, cwd=root)
        work = os.path.join(root, "work")
        os.makedirs(work)
        result = subprocess.run([python, "-m", "pytest", "-q", "-p", "no:cacheprovider", "--rootdir", work, tests,
                                 *pytest_arguments], cwd=work, env=env)
        sys.exit(result.returncode)


if __name__ == "__main__":
    main(*sys.argv[1:5], sys.argv[5:])
