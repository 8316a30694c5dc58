"""Shared by the package tests: where the packages are, and what they are called."""
import glob
import os
import subprocess

PACKAGE_DIR = os.environ.get("VEMRA_PACKAGE_DIR", "")
APP_ID = os.environ.get("VEMRA_APP_ID", "org.example.vemra.calculator")
PROJECT_VERSION = os.environ.get("VEMRA_PROJECT_VERSION", "")
PACKAGES = ("vemra-calculator", "vemra-tools", "libvemra1", "libvemra-dev", "vemra-fhir", "vemra-libreoffice")


def deb(package):
    """The .deb file of one binary package."""
    found = glob.glob(os.path.join(PACKAGE_DIR, f"{package}_*.deb"))
    if len(found) != 1:
        raise AssertionError(f"expected one {package} package in {PACKAGE_DIR}, found {found}")
    return found[0]


def contents(package):
    """The package's paths, without the leading '.', folders ending in '/'."""
    listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb(package)], check=True, capture_output=True).stdout
    names = subprocess.run(["tar", "-t"], input=listing, check=True, capture_output=True).stdout.decode()
    return [name[1:] for name in names.splitlines() if name not in ("./", ".")]


def multiarch():
    return subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], check=True, capture_output=True,
                          text=True).stdout.strip()
