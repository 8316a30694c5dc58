#!/bin/sh
# Installs the source package into a temporary library and runs its testthat
# tests from there, outside the tree.
set -eu
tarball=$1 tests=$2
export VEMRA_CLI=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lib"
MAKEFLAGS="-j2" R CMD INSTALL --no-test-load -l "$work/lib" "$tarball" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
cd "$work"
R_LIBS="$work/lib" Rscript -e '
    library(testthat)
    library(vemra, lib.loc = Sys.getenv("R_LIBS"))
    stopifnot(startsWith(normalizePath(find.package("vemra")), normalizePath(Sys.getenv("R_LIBS"))))
    result <- test_dir(commandArgs(TRUE)[1], reporter = "summary", stop_on_failure = TRUE, package = "vemra",
                       load_package = "installed")
' "$tests/testthat"
