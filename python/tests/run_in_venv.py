"""Installs the newest wheel from DIST into a new virtual environment in a
temporary folder and runs pytest on TESTS there, from outside the tree.

    run_in_venv.py DIST TESTS VEMRA_CLI
"""
import glob
import os
import subprocess
import sys
import tempfile


def main(dist, tests, cli):
    wheels = sorted(glob.glob(os.path.join(dist, "vemra-*.whl")), key=os.path.getmtime)
    if not wheels:
        sys.exit(f"no wheel in {dist}; build the target vemra_python_wheel")
    with tempfile.TemporaryDirectory(prefix="vemra-venv-") as root:
        venv = os.path.join(root, "venv")
        subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", venv], check=True)
        python = os.path.join(venv, "bin", "python")
        env = dict(os.environ, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1", VEMRA_CLI=cli,
                   PYTHONDONTWRITEBYTECODE="1")
        env.pop("PYTHONPATH", None)
        subprocess.run([python, "-m", "pip", "install", "-q", "--no-index", "--no-deps", wheels[-1]],
                       check=True, env=env)
        work = os.path.join(root, "work")
        os.makedirs(work)
        result = subprocess.run([python, "-m", "pytest", "-q", "-p", "no:cacheprovider", "--rootdir", work, tests],
                                cwd=work, env=env)
        sys.exit(result.returncode)


if __name__ == "__main__":
    main(*sys.argv[1:4])
