#!/usr/bin/env bash
# The two setup programs and the programs they install, checked without
# running them (this machine cannot run 32-bit code), run by CTest:
#   check-setups.sh WORKDIR IDL TYPELIB REGISTRY_NSH VERSION PUBLISHER [--calculator ARCH FILE]... [--skip REASON]
# Builds them (as `make windows` does; the arguments are make-setup.sh's), then
# for each architecture: the machine type of every file, imports from system
# libraries only, the version information of the calculator and of the setup
# (the project's version) and of the library (its type library's), and the
# manifests: the calculator's asks for common controls 6 and per-monitor DPI
# awareness, the setup's for administrator rights.
# Exit status 77, with the reason, where MinGW or NSIS is missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
check_pe=$here/../check/check-pe.py
work=$1 version=$5

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
setup_args=("${@:1:6}")
declare -A calculator=([x86_64]=$work/x86_64/VEMRA2Calculator.exe [i686]=$work/i686/VEMRA2Calculator.exe)
shift 6
while [ $# -gt 0 ]; do
    case $1 in
        --skip) skip "$2" ;;
        --calculator)
            calculator[$2]=$3
            setup_args+=("$1" "$2" "$3")
            shift 3
            ;;
        *) fail "unexpected argument $1" ;;
    esac
done
command -v python3 >/dev/null || skip "python3 not found (Debian package python3)"

made=$("$here/make-setup.sh" "${setup_args[@]}")
status=$?
echo "$made"
[ "$status" = 0 ] || exit "$status"
declare -A setup=([x86_64]=$(tail -n2 <<<"$made" | head -n1) [i686]=$(tail -n1 <<<"$made"))
declare -A machine=([x86_64]=amd64 [i686]=i386)

# The library's own version: that of its type library.
description=$here/../../server/interface/VEMRACoreDescription.h
library_version=$(sed -nE 's/^#define VEMRACORELIB_VERSION_MAJOR ([0-9]+)$/\1/p' "$description").$(
    sed -nE 's/^#define VEMRACORELIB_VERSION_MINOR ([0-9]+)$/\1/p' "$description").0.0

failed=0
check() { "$check_pe" "$@" || failed=1; }
for arch in i686 x86_64; do
    echo "---- $arch"
    check "${calculator[$arch]}" --machine "${machine[$arch]}" --version "$version.0" \
        --manifest Microsoft.Windows.Common-Controls --manifest 'version="6.0.0.0"' --manifest PerMonitorV2
    check "$work/$arch/VEMRACore.dll" --machine "${machine[$arch]}" --version "$library_version"
    check "${setup[$arch]}" --machine "${machine[$arch]}" --version "$version.0" \
        --manifest 'level="requireAdministrator"'
done
[ "$failed" = 0 ] || fail "see the lines above"
echo "PASSED: both setup programs and their programs: machine types, system imports, versions and manifests"
