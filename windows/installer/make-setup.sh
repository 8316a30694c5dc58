#!/usr/bin/env bash
# Builds the calculator and VEMRACore.dll for x86-64 and i686 and the two setup
# programs:
#   make-setup.sh WORKDIR IDL TYPELIB REGISTRY_NSH VERSION PUBLISHER [--calculator ARCH FILE]... [--output DIR]
#     DIR/VEMRA-VERSION-setup.exe      64-bit Windows: the 64-bit calculator and
#                                      both libraries, both worksheet add-ins;
#     DIR/VEMRA-VERSION-setup-x86.exe  32-bit Windows: the i686 calculator, library
#                                      and worksheet add-in.
# Both carry vemra.oxt, the LibreOffice extension that VEMRA_OXT in the
# environment names (the build's, with vemra.dll for Windows in it); the
# worksheet add-ins are cross-built here (excel/cross).
# DIR is WORKDIR unless --output names another folder. The programs are built
# in WORKDIR; the calculator of each architecture is WORKDIR/ARCH/VEMRA2Calculator.exe,
# as the cross build makes it, unless --calculator names another file. The
# setups and the uninstaller carry the calculator's icon, IDL's neighbour
# VEMRA2Calculator.ico, and take their own texts in every language from the
# language strings written beside REGISTRY_NSH (VEMRASetupTexts.nsh).
# With VEMRA_SIGN_CERT and VEMRA_SIGN_KEY (a certificate and its private key,
# for osslsigncode; VEMRA_SIGN_TIMESTAMP optionally names a time-stamping
# server), every program and library is signed before it is packed (signed
# copies in DIR/signed/ARCH; the extension's Windows libraries in a copy of
# it, DIR/signed/vemra.oxt), the uninstaller as makensis packs it, and then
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
oxt=${VEMRA_OXT:-}
[ -f "$oxt" ] || fail "the LibreOffice extension vemra.oxt is missing (VEMRA_OXT='$oxt')"
for folder in windows-x64 windows-x86; do
    python3 -c 'import sys, zipfile; sys.exit(sys.argv[2] not in zipfile.ZipFile(sys.argv[1]).namelist())' \
        "$oxt" "lib/$folder/vemra.dll" ||
        fail "$oxt carries no lib/$folder/vemra.dll (configure with -DVEMRA_OXT_WINDOWS=ON)"
done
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

# The worksheet add-ins, VEMRA-x64.xll and VEMRA-x86.xll.
declare -A xll_name=([x86_64]=VEMRA-x64.xll [i686]=VEMRA-x86.xll)
for arch in x86_64 i686; do
    build=$work/xll-$arch
    if ! { cmake -S "$here/../../excel/cross" -B "$build" \
             -DCMAKE_TOOLCHAIN_FILE="$here/../toolchain/$arch-w64-mingw32-posix.cmake" \
             -DCMAKE_BUILD_TYPE=Release -DVEMRA_WERROR="${VEMRA_WERROR:-OFF}" \
             -DVEMRA_CMINPACK_SOURCE_DIR="${VEMRA_CMINPACK_SOURCE_DIR:-$here/../../third_party/cminpack}" &&
           cmake --build "$build" --target vemra_xll -j "${VEMRA_WINDOWS_JOBS:-2}"; } >"$build.log" 2>&1; then
        tail -n 60 "$build.log"
        fail "the $arch worksheet add-in's cross build (log: $build.log)"
    fi
done

# The licence text that goes with the programs: the project's own and that of
# the MINPACK routines compiled into the library, with Windows line ends.
licence=$out/LICENSE.txt
minpack_notice=$work/x86_64/minpack/CopyrightMINPACK.txt
[ -f "$minpack_notice" ] || fail "MINPACK's copyright notice $minpack_notice is missing"
{ cat "$here/../../LICENSE"; printf '\n\nThe MINPACK routines compiled into VEMRACore.dll:\n\n'; cat "$minpack_notice"; } |
    sed -e 's/\r$//' -e 's/$/\r/' >"$licence" || fail "cannot write $licence"

# What each setup packs: the build's files, or signed copies of them.
declare -A program library xll
for arch in x86_64 i686; do
    program[$arch]=${calculator[$arch]} library[$arch]=$work/$arch/VEMRACore.dll
    xll[$arch]=$work/xll-$arch/${xll_name[$arch]}
    [ -n "$signing" ] || continue
    signed=$out/signed/$arch
    mkdir -p "$signed" || fail "cannot make $signed"
    cp "${program[$arch]}" "$signed/VEMRA2Calculator.exe" && cp "${library[$arch]}" "$signed/VEMRACore.dll" &&
        cp "${xll[$arch]}" "$signed/${xll_name[$arch]}" || fail "cannot copy the $arch programs to $signed"
    program[$arch]=$signed/VEMRA2Calculator.exe library[$arch]=$signed/VEMRACore.dll
    xll[$arch]=$signed/${xll_name[$arch]}
    for file in "${program[$arch]}" "${library[$arch]}" "${xll[$arch]}"; do
        "$here/sign.sh" "$file" || fail "signing $file"
    done
done

# The extension's Windows libraries, signed, in a copy of it.
if [ -n "$signing" ]; then
    signed_oxt=$out/signed/vemra.oxt
    python3 "$here/oxt-libraries.py" take "$oxt" "$out/signed/oxt" || fail "cannot take the libraries out of $oxt"
    for dll in "$out"/signed/oxt/windows-*/vemra.dll; do
        "$here/sign.sh" "$dll" || fail "signing $dll"
    done
    python3 "$here/oxt-libraries.py" put "$oxt" "$out/signed/oxt" "$signed_oxt" || fail "cannot write $signed_oxt"
    oxt=$signed_oxt
fi

setup64=$out/VEMRA-$version-setup.exe
setup32=$out/VEMRA-$version-setup-x86.exe
# ARCH OUTFILE [makensis definitions]
make_setup() {
    local arch=$1 outfile=$2 log=$out/setup-$1.log
    shift 2
    if ! makensis -V2 -WX -NOCD \
            "-DARCH=$arch" "-DVERSION=$version" "-DPUBLISHER=$publisher" \
            "-DCALCULATOR=${program[$arch]}" "-DDLL=${library[$arch]}" "-DICON=$icon" \
            "-DOXT=$oxt" "-DXLL32=${xll[i686]}" \
            "-DREGISTRY=$registry" "-DTEXTS=$texts" "-DLICENCE=$licence" "-DOUTFILE=$outfile" "-DSETUP64=$(basename "$setup64")" \
            ${signing:+"-DSIGN=$here/sign.sh"} "$@" \
            "$here/VEMRA.nsi" >"$log" 2>&1; then
        cat "$log"
        fail "makensis for $arch (log: $log)"
    fi
}
make_setup x86_64 "$setup64" "-DDLL32=${library[i686]}" "-DXLL64=${xll[x86_64]}"
make_setup i686 "$setup32"

for file in "${program[x86_64]}" "${program[i686]}" "${library[x86_64]}" "${library[i686]}" "${xll[x86_64]}" \
            "${xll[i686]}" "$oxt" "$setup64" "$setup32"; do
    echo "$(stat -c %s "$file") bytes  $file"
done
echo "$setup64"
echo "$setup32"
