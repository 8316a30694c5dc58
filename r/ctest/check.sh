#!/bin/sh
# R CMD check of the source package in a temporary folder; fails on any ERROR
# or WARNING. Without TeX the manual is not built.
set -eu
tarball=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
manual=--no-manual
command -v pdflatex >/dev/null 2>&1 && manual=
cd "$work"
export _R_CHECK_FORCE_SUGGESTS_=false MAKEFLAGS="-j2"
status=0
R CMD check $manual --no-build-vignettes "$tarball" >check.log 2>&1 || status=$?
cat check.log
if [ $status -ne 0 ] || grep -E '^\* .*\.\.\. (ERROR|WARNING)|^(ERROR|WARNING)' check.log >/dev/null; then
    cat vemra.Rcheck/00install.out 2>/dev/null || true
    cat vemra.Rcheck/tests/testthat.Rout.fail 2>/dev/null || true
    echo "R CMD check reported an ERROR or a WARNING" >&2
    exit 1
fi
