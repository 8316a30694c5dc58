# Packs the staged package (Python files, the compiled extension and the
# libraries it needs) into a wheel; the extension itself is built by CMake.
import os

from setuptools import setup
from setuptools.dist import Distribution


class BinaryDistribution(Distribution):
    """A wheel for this interpreter and platform: the package holds compiled code."""

    def has_ext_modules(self):
        return True


setup(
    name="vemra",
    version=os.environ.get("VEMRA_VERSION", "0"),
    description="%B, %S and IR from fasting glucose and insulin, specific insulin or C-peptide",
    packages=["vemra"],
    package_data={"vemra": ["*.so", "*.so.*"]},
    install_requires=["numpy"],
    extras_require={"pandas": ["pandas"]},
    python_requires=">=3.9",
    distclass=BinaryDistribution,
    zip_safe=False,
)
