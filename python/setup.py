# The extension module of the package vemra, built one of two ways:
# - from a source distribution, which carries the engine, the calculator's rules,
#   the column core and the MINPACK routines in src/: compiled here by any C++20
#   compiler, with nothing else installed;
# - in the project's own build, where CMake has already built the extension and
#   staged it (with the libraries it needs) inside the package: packed as is.
# Name, version, licence and dependencies are in pyproject.toml.
import glob
import os

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCES = os.path.join("src")
MINPACK = os.path.join(SOURCES, "minpack")
# The project's numeric flags by compiler family, written by its build into the
# source distribution: the same digits on every machine.
NUMERIC_FLAGS = os.path.join(SOURCES, "NumericFlags.txt")


def numeric_flags(path):
    """{family: [flag, ...]} from the lines "family flag..." of PATH."""
    families = {}
    with open(os.path.join(HERE, path), encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if words:
                families[words[0]] = words[1:]
    return families


class BuildEngine(build_ext):
    """Compiles the MINPACK routines as C, as their makers wrote them, and the
    rest as C++20, with the flags of the compiler at hand."""

    def build_extension(self, ext):
        msvc = self.compiler.compiler_type == "msvc"
        numeric = numeric_flags(NUMERIC_FLAGS)["msvc" if msvc else "gcc"]
        c_flags = numeric if msvc else numeric + ["-w"]
        cxx_flags = numeric + (["/std:c++20", "/EHsc"] if msvc else ["-std=c++20"])
        c_sources = [s for s in ext.sources if s.endswith(".c")]
        ext.sources = [s for s in ext.sources if not s.endswith(".c")]
        ext.extra_objects = self.compiler.compile(
            c_sources, output_dir=self.build_temp, macros=ext.define_macros, include_dirs=ext.include_dirs,
            extra_postargs=c_flags, debug=self.debug)
        ext.extra_compile_args = cxx_flags
        if not msvc:
            ext.extra_link_args = ["-pthread"]
        super().build_extension(ext)


class BinaryDistribution(Distribution):
    """A wheel for this interpreter and platform: the package holds compiled code."""

    def has_ext_modules(self):
        return True


def engine_extension():
    def relative(pattern):
        return sorted(os.path.relpath(p, HERE) for p in glob.glob(os.path.join(HERE, pattern), recursive=True))

    return Extension(
        "vemra._vemra",
        sources=relative(os.path.join(SOURCES, "**", "*.cpp")) + relative(os.path.join(MINPACK, "*.c")),
        include_dirs=[SOURCES, os.path.join(SOURCES, "capi", "columns"), MINPACK],
        define_macros=[("CMINPACK_NO_DLL", None)],
        language="c++",
    )


if os.path.isdir(os.path.join(HERE, MINPACK)):
    setup(ext_modules=[engine_extension()], cmdclass={"build_ext": BuildEngine})
else:
    setup(package_data={"vemra": ["*.so", "*.so.*"]}, distclass=BinaryDistribution)
