#!/usr/bin/env bash
# The two setup programs and the programs they install, checked without
# running them (this machine cannot run 32-bit code), run by CTest:
#   check-setups.sh WORKDIR IDL TYPELIB REGISTRY_NSH VERSION PUBLISHER [--calculator ARCH FILE]... [--skip REASON]
# Builds them (as `make windows` does; the arguments are make-setup.sh's), then
# for each setup and every program it holds: the machine type, imports from
# system libraries only, the version information of the calculator and of the
# setup (the project's version) and of the library (its type library's), and
# the manifests: the calculator's asks for common controls 6 and per-monitor
# DPI awareness, the setup's for administrator rights; the setups and the
# uninstallers carry the calculator's icon; nothing is signed. Both setups
# carry the build's vemra.oxt, the 64-bit one both worksheet add-ins, the
# 32-bit one the x86 add-in only.
# Exit status 77, with the reason, where MinGW, NSIS, 7-Zip or osslsigncode is missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
check_pe=$here/../check/check-pe.py
work=$1 version=$5 icon=$(dirname "$2")/VEMRA2Calculator.ico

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
command -v 7zz >/dev/null || skip "7zz not found (Debian package 7zip)"
command -v osslsigncode >/dev/null || skip "osslsigncode not found (Debian package osslsigncode)"

made=$("$here/make-setup.sh" "${setup_args[@]}")
status=$?
echo "$made"
[ "$status" = 0 ] || exit "$status"
declare -A setup=([x86_64]=$(tail -n2 <<<"$made" | head -n1) [i686]=$(tail -n1 <<<"$made"))
declare -A machine=([x86_64]=amd64 [i686]=i386)
# The worksheet add-ins each setup carries, by their machines.
declare -A addins=([x86_64]="VEMRA-x64.xll:amd64:x86_64 VEMRA-x86.xll:i386:i686" [i686]="VEMRA-x86.xll:i386:i686")

# The library's own version: that of its type library.
description=$here/../../server/interface/VEMRACoreDescription.h
library_version=$(sed -nE 's/^#define VEMRACORELIB_VERSION_MAJOR ([0-9]+)$/\1/p' "$description").$(
    sed -nE 's/^#define VEMRACORELIB_VERSION_MINOR ([0-9]+)$/\1/p' "$description").0.0

# What each setup program installs, unpacked (7-Zip reads NSIS archives): the
# files of its architecture, byte for byte those of the build; for 64-bit
# Windows also the i686 library, in the folder of 32-bit programs ($_0_).
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/vemra-setups.XXXXXX") || fail "cannot make a temporary folder"
trap 'rm -rf "$unpacked"' EXIT
failed=0
check() { "$check_pe" "$@" || failed=1; }
# Without a certificate given, the build signs nothing.
unsigned() {
    local result
    result=$(osslsigncode verify -in "$1" 2>&1)
    grep -q "No signature found" <<<"$result" || { echo "$result"; echo "FAILED: $1 is signed"; failed=1; }
}
same() { # PACKED BUILT
    [ -f "$1" ] || { echo "FAILED: the setup does not hold ${1#"$unpacked/"}"; failed=1; return; }
    cmp -s "$1" "$2" || { echo "FAILED: ${1#"$unpacked/"} in the setup is not $2"; failed=1; }
}
for arch in i686 x86_64; do
    echo "---- $arch: $(basename "${setup[$arch]}")"
    check "${setup[$arch]}" --machine "${machine[$arch]}" --version "$version.0" \
        --manifest 'level="requireAdministrator"' --icon "$icon"
    files=$unpacked/$arch
    7zz x -y -o"$files" "${setup[$arch]}" >/dev/null || { failed=1; echo "FAILED: 7zz cannot unpack ${setup[$arch]}"; continue; }
    same "$files/VEMRA2Calculator.exe" "${calculator[$arch]}"
    same "$files/VEMRACore.dll" "$work/$arch/VEMRACore.dll"
    same "$files/LICENSE.txt" "$work/LICENSE.txt"
    same "$files/vemra.oxt" "$VEMRA_OXT"
    for addin in ${addins[$arch]}; do
        IFS=: read -r name addin_machine addin_arch <<<"$addin"
        same "$files/$name" "$work/xll-$addin_arch/$name"
        check "$files/$name" --machine "$addin_machine"
        unsigned "$files/$name"
    done
    held=$(cd "$files" && ls -- *.xll 2>/dev/null | paste -sd' ')
    wanted=$(for addin in ${addins[$arch]}; do echo "${addin%%:*}"; done | sort | paste -sd' ')
    [ "$held" = "$wanted" ] || { echo "FAILED: the $arch setup holds the add-ins '$held', not '$wanted'"; failed=1; }
    check "$files/VEMRA2Calculator.exe" --machine "${machine[$arch]}" --version "$version.0" \
        --manifest Microsoft.Windows.Common-Controls --manifest 'version="6.0.0.0"' --manifest PerMonitorV2
    check "$files/VEMRACore.dll" --machine "${machine[$arch]}" --version "$library_version"
    check "$files/Uninstall VEMRA2 Calculator.exe" --machine "${machine[$arch]}" --icon "$icon"
    for file in "${setup[$arch]}" "$files/VEMRA2Calculator.exe" "$files/VEMRACore.dll" "$files/Uninstall VEMRA2 Calculator.exe"; do
        unsigned "$file"
    done
done
# The folder of 32-bit programs, named by the variable that holds it.
library32=$(ls "$unpacked"/x86_64/\$_*_/VEMRACore.dll 2>/dev/null | head -n1)
same "${library32:-$unpacked/x86_64/(32-bit programs)/VEMRACore.dll}" "$work/i686/VEMRACore.dll"
check "$library32" --machine i386 --version "$library_version"
# The licence of every part: the project's and MINPACK's.
for notice in "BSD 3-Clause License" "Minpack Copyright Notice"; do
    grep -qF "$notice" "$work/LICENSE.txt" || { echo "FAILED: LICENSE.txt lacks '$notice'"; failed=1; }
done
[ "$failed" = 0 ] || fail "see the lines above"
echo "PASSED: both setup programs and the programs they install: machine types, system imports, versions, manifests and icons, unsigned; vemra.oxt and the worksheet add-ins of each"
