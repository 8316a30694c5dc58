#!/usr/bin/env bash
# Builds the calculator and VEMRACore.dll for x86-64 and i686 and the two setup
# programs, all in WORKDIR:
#   make-setup.sh WORKDIR IDL TYPELIB REGISTRY_NSH VERSION PUBLISHER [--calculator ARCH FILE]...
#     WORKDIR/VEMRA-VERSION-setup.exe      64-bit Windows: the 64-bit calculator and
#                                          both libraries;
#     WORKDIR/VEMRA-VERSION-setup-x86.exe  32-bit Windows: the i686 calculator and library.
# The calculator of each architecture is WORKDIR/ARCH/VEMRA2Calculator.exe, as
# the cross build makes it, unless --calculator names another file.
# Prints the two setup programs' paths as its last two lines (64-bit first).
# Exit status 77, with the reason, where the toolchain, the cminpack source or
# makensis is missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$1 idl=$2 typelib=$3 registry=$4 version=$5 publisher=$6
shift 6
declare -A calculator=([x86_64]=$work/x86_64/VEMRA2Calculator.exe [i686]=$work/i686/VEMRA2Calculator.exe)
while [ $# -ge 3 ] && [ "$1" = --calculator ]; do
    calculator[$2]=$3
    shift 3
done
[ $# = 0 ] || { echo "make-setup.sh: unexpected arguments: $*" >&2; exit 2; }

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

command -v makensis >/dev/null || skip "makensis not found (Debian package nsis)"
[ -f "$registry" ] || fail "the registry include $registry is missing"

for arch in x86_64 i686; do
    "$here/../run-windows-test.sh" build "$arch" "$work" "$idl" "$typelib"
    status=$?
    [ "$status" = 0 ] || exit "$status"
    [ -f "${calculator[$arch]}" ] || fail "the $arch calculator ${calculator[$arch]} is missing"
done

# The licence text that goes with the programs: the project's own and that of
# the MINPACK routines compiled into the library, with Windows line ends.
licence=$work/LICENSE.txt
minpack_notice=$work/x86_64/minpack/CopyrightMINPACK.txt
[ -f "$minpack_notice" ] || fail "MINPACK's copyright notice $minpack_notice is missing"
{ cat "$here/../../LICENSE"; printf '\n\nThe MINPACK routines compiled into VEMRACore.dll:\n\n'; cat "$minpack_notice"; } |
    sed -e 's/\r$//' -e 's/$/\r/' >"$licence" || fail "cannot write $licence"

setup64=$work/VEMRA-$version-setup.exe
setup32=$work/VEMRA-$version-setup-x86.exe
# ARCH OUTFILE [makensis definitions]
make_setup() {
    local arch=$1 outfile=$2 log=$work/setup-$1.log
    shift 2
    if ! makensis -V2 -WX -NOCD \
            "-DARCH=$arch" "-DVERSION=$version" "-DPUBLISHER=$publisher" \
            "-DCALCULATOR=${calculator[$arch]}" "-DDLL=$work/$arch/VEMRACore.dll" \
            "-DREGISTRY=$registry" "-DLICENCE=$licence" "-DOUTFILE=$outfile" "-DSETUP64=$(basename "$setup64")" "$@" \
            "$here/VEMRA.nsi" >"$log" 2>&1; then
        cat "$log"
        fail "makensis for $arch (log: $log)"
    fi
}
make_setup x86_64 "$setup64" "-DDLL32=$work/i686/VEMRACore.dll"
make_setup i686 "$setup32"

for file in "${calculator[x86_64]}" "${calculator[i686]}" "$work/x86_64/VEMRACore.dll" "$work/i686/VEMRACore.dll" \
            "$setup64" "$setup32"; do
    echo "$(stat -c %s "$file") bytes  $file"
done
echo "$setup64"
echo "$setup32"
