#!/usr/bin/env bash
# Builds the calculator and VEMRACore.dll for x86-64 and i686 and the two setup
# programs:
#   make-setup.sh WORKDIR IDL TYPELIB REGISTRY_NSH VERSION PUBLISHER [--calculator ARCH FILE]... [--output DIR]
#     DIR/VEMRA-VERSION-setup.exe      64-bit Windows: the 64-bit calculator and
#                                      both libraries;
#     DIR/VEMRA-VERSION-setup-x86.exe  32-bit Windows: the i686 calculator and library.
# DIR is WORKDIR unless --output names another folder. The programs are built
# in WORKDIR; the calculator of each architecture is WORKDIR/ARCH/VEMRA2Calculator.exe,
# as the cross build makes it, unless --calculator names another file. The
# setups and the uninstaller carry the calculator's icon, IDL's neighbour
# VEMRA2Calculator.ico, and take their own texts in every language from the
# language strings written beside REGISTRY_NSH (VEMRASetupTexts.nsh).
# With VEMRA_SIGN_CERT and VEMRA_SIGN_KEY (a certificate and its private key,
# for osslsigncode; VEMRA_SIGN_TIMESTAMP optionally names a time-stamping
# server), every program and library is signed before it is packed (signed
# copies in DIR/signed/ARCH), the uninstaller as makensis packs it, and then
# the setups. Without them nothing is signed.
# Prints the two setup programs' paths as its last two lines (64-bit first).
# Exit status 77, with the reason, where the toolchain, the cminpack source or
# makensis is missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$1 idl=$2 typelib=$3 registry=$4 version=$5 publisher=$6
shift 6
declare -A calculator=([x86_64]=$work/x86_64/VEMRA2Calculator.exe [i686]=$work/i686/VEMRA2Calculator.exe)
out=$work
while [ $# -gt 0 ]; do
    case $1 in
        --calculator) [ $# -ge 3 ] || break; calculator[$2]=$3; shift 3 ;;
        --output) [ $# -ge 2 ] || break; out=$2; shift 2 ;;
        *) break ;;
    esac
done
[ $# = 0 ] || { echo "make-setup.sh: unexpected arguments: $*" >&2; exit 2; }

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

command -v makensis >/dev/null || skip "makensis not found (Debian package nsis)"
[ -f "$registry" ] || fail "the registry include $registry is missing"
texts=$(dirname "$registry")/VEMRASetupTexts.nsh
[ -f "$texts" ] || fail "the setup's language strings $texts are missing"
icon=$(dirname "$idl")/VEMRA2Calculator.ico
[ -f "$icon" ] || fail "the calculator's icon $icon is missing"
signing=
if [ -n "${VEMRA_SIGN_CERT:-}${VEMRA_SIGN_KEY:-}" ]; then
    [ -n "${VEMRA_SIGN_CERT:-}" ] && [ -n "${VEMRA_SIGN_KEY:-}" ] ||
        fail "signing needs both a certificate (SIGN_CERT) and its private key (SIGN_KEY)"
    for file in "$VEMRA_SIGN_CERT" "$VEMRA_SIGN_KEY"; do
        [ -r "$file" ] || fail "cannot read $file"
    done
    command -v osslsigncode >/dev/null || fail "signing needs osslsigncode (Debian package osslsigncode)"
    # makensis runs the signing command from another folder.
    VEMRA_SIGN_CERT=$(realpath "$VEMRA_SIGN_CERT") VEMRA_SIGN_KEY=$(realpath "$VEMRA_SIGN_KEY")
    export VEMRA_SIGN_CERT VEMRA_SIGN_KEY
    signing=1
fi
mkdir -p "$out" || fail "cannot make $out"

for arch in x86_64 i686; do
    "$here/../run-windows-test.sh" build "$arch" "$work" "$idl" "$typelib"
    status=$?
    [ "$status" = 0 ] || exit "$status"
    [ -f "${calculator[$arch]}" ] || fail "the $arch calculator ${calculator[$arch]} is missing"
done

# The licence text that goes with the programs: the project's own and that of
# the MINPACK routines compiled into the library, with Windows line ends.
licence=$out/LICENSE.txt
minpack_notice=$work/x86_64/minpack/CopyrightMINPACK.txt
[ -f "$minpack_notice" ] || fail "MINPACK's copyright notice $minpack_notice is missing"
{ cat "$here/../../LICENSE"; printf '\n\nThe MINPACK routines compiled into VEMRACore.dll:\n\n'; cat "$minpack_notice"; } |
    sed -e 's/\r$//' -e 's/$/\r/' >"$licence" || fail "cannot write $licence"

# What each setup packs: the build's files, or signed copies of them.
declare -A program library
for arch in x86_64 i686; do
    program[$arch]=${calculator[$arch]} library[$arch]=$work/$arch/VEMRACore.dll
    [ -n "$signing" ] || continue
    signed=$out/signed/$arch
    mkdir -p "$signed" || fail "cannot make $signed"
    cp "${program[$arch]}" "$signed/VEMRA2Calculator.exe" && cp "${library[$arch]}" "$signed/VEMRACore.dll" ||
        fail "cannot copy the $arch programs to $signed"
    program[$arch]=$signed/VEMRA2Calculator.exe library[$arch]=$signed/VEMRACore.dll
    for file in "${program[$arch]}" "${library[$arch]}"; do
        "$here/sign.sh" "$file" || fail "signing $file"
    done
done

setup64=$out/VEMRA-$version-setup.exe
setup32=$out/VEMRA-$version-setup-x86.exe
# ARCH OUTFILE [makensis definitions]
make_setup() {
    local arch=$1 outfile=$2 log=$out/setup-$1.log
    shift 2
    if ! makensis -V2 -WX -NOCD \
            "-DARCH=$arch" "-DVERSION=$version" "-DPUBLISHER=$publisher" \
            "-DCALCULATOR=${program[$arch]}" "-DDLL=${library[$arch]}" "-DICON=$icon" \
            "-DREGISTRY=$registry" "-DTEXTS=$texts" "-DLICENCE=$licence" "-DOUTFILE=$outfile" "-DSETUP64=$(basename "$setup64")" \
            ${signing:+"-DSIGN=$here/sign.sh"} "$@" \
            "$here/VEMRA.nsi" >"$log" 2>&1; then
        cat "$log"
        fail "makensis for $arch (log: $log)"
    fi
}
make_setup x86_64 "$setup64" "-DDLL32=${library[i686]}"
make_setup i686 "$setup32"

for file in "${program[x86_64]}" "${program[i686]}" "${library[x86_64]}" "${library[i686]}" "$setup64" "$setup32"; do
    echo "$(stat -c %s "$file") bytes  $file"
done
echo "$setup64"
echo "$setup32"
