#!/usr/bin/env bash
# Tests of VEMRACore on Windows, run by CTest:
#   run-windows-test.sh build  ARCH WORKDIR IDL TYPELIB [--skip REASON]
#       cross-builds VEMRACore.dll for ARCH (x86_64 or i686) and checks its
#       exports and the system libraries it imports;
#   run-windows-test.sh client ARCH WORKDIR IDL TYPELIB [--skip REASON]
#       the same build, then under Wine: the resources and the type library of
#       the library file (compared with client/resources.expected and with
#       TYPELIB, the Linux build's type library), regsvr32, the VBScript client
#       with cscript, the registry entries read back with reg, regsvr32 /u.
#       An i686 build found in WORKDIR is described as well.
# Exit status 77 (reported by CTest as skipped, with the reason printed) where
# the toolchain, the cminpack source or Wine is missing. VEMRA_WERROR=ON in the
# environment makes the cross build's warnings errors.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
mode=$1 arch=$2 work=$3 idl=$4 linux_typelib=$5
shift 5

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
[ "${1:-}" = --skip ] && skip "$2"

triplet=$arch-w64-mingw32
build=$work/$arch

# ---- What the cross build needs -------------------------------------------------
for tool in "$triplet-g++" "$triplet-windres" "$triplet-widl" "$triplet-objdump"; do
    command -v "$tool" >/dev/null || skip "$tool not found (Debian packages g++-mingw-w64-${arch//_/-}, mingw-w64-tools)"
done
idl_include=/usr/include/wine/wine/windows
[ -f "$idl_include/oaidl.idl" ] || skip "oaidl.idl not found in $idl_include (Debian package libwine-dev)"
stdole=$(ls /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/stdole2.tlb /usr/lib/*/wine/*-windows/stdole2.tlb 2>/dev/null | head -n1)
[ -n "$stdole" ] || skip "stdole2.tlb not found (Debian package libwine)"
[ -f "$idl" ] || fail "interface definition $idl missing"

# Debian's cminpack source package, which `make deps` fetches; VEMRA_CMINPACK_SOURCE_DIR
# names its folder (default third_party/cminpack).
cminpack_dir=${VEMRA_CMINPACK_SOURCE_DIR:-$here/../third_party/cminpack}
missing=$("$here/../cmake/fetch-cminpack-source.sh" --check "$cminpack_dir" 2>&1 >/dev/null) || skip "$missing"

# ---- The cross build -------------------------------------------------------------
log=$build.log
echo "Building VEMRACore.dll for $triplet in $build"
if ! { cmake -S "$here/cross" -B "$build" \
         -DCMAKE_TOOLCHAIN_FILE="$here/toolchain/$triplet.cmake" \
         -DCMAKE_BUILD_TYPE=Release \
         -DVEMRA_WERROR="${VEMRA_WERROR:-OFF}" \
         -DVEMRA_IDL="$idl" \
         -DVEMRA_CMINPACK_SOURCE_DIR="$cminpack_dir" \
         -DVEMRA_IDL_INCLUDE_DIR="$idl_include" \
         -DVEMRA_IDL_LIBRARY_DIR="$(dirname "$stdole")" &&
       cmake --build "$build" -j "${VEMRA_WINDOWS_JOBS:-2}"; } >"$log" 2>&1; then
    tail -n 60 "$log"
    fail "cross build for $triplet (log: $log)"
fi
dll=$build/VEMRACore.dll
[ -f "$dll" ] || fail "$dll not built"

# The four server entry points by name at ordinals 1 to 4, nothing else.
headers=$("$triplet-objdump" -p "$dll")
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | grep -E '^\s*\[\s*[0-9]+\]' |
          sed -E 's/^\s*\[\s*([0-9]+)\]\s+//' | paste -sd' ')
[ "$exports" = "DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer" ] ||
    fail "exports are '$exports'"
ordinals=$(sed -n '/Export Address Table/,/^$/p' <<<"$headers" | grep -oE '\+base\[\s*[0-9]+\]' | tr -d ' ' | paste -sd' ')
[ "$ordinals" = "+base[1] +base[2] +base[3] +base[4]" ] || fail "export ordinals are '$ordinals'"
export_name=$(grep -E '^Name\s' <<<"$headers" | awk '{print $3}')
[ "$export_name" = VEMRACore.DLL ] || fail "the export table names the library '$export_name'"
# Only system libraries: the compiler's runtime is linked in.
imports=$(grep -oE 'DLL Name: \S+' <<<"$headers" | cut -d' ' -f3 | tr 'a-z' 'A-Z' | sort | paste -sd' ')
for name in $imports; do
    case $name in
        ADVAPI32.DLL|KERNEL32.DLL|MSVCRT.DLL|OLE32.DLL|OLEAUT32.DLL|USER32.DLL) ;;
        *) fail "VEMRACore.dll imports $name (imports: $imports)" ;;
    esac
done
# Shipped stripped: no debug sections.
debug=$("$triplet-objdump" -h "$dll" | grep -oE '\.debug_[A-Za-z_]+' | sort -u | paste -sd' ')
[ -z "$debug" ] || fail "VEMRACore.dll carries debug sections: $debug"
echo "VEMRACore.dll for $triplet: exports $exports; imports $imports; no debug sections"
[ "$mode" = build ] && exit 0

# ---- The script client under Wine -------------------------------------------------
[ "$arch" = x86_64 ] || fail "the Wine client runs the x86_64 build only"
# VEMRA_WINE names another Wine loader.
wine=${VEMRA_WINE-$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null || command -v wine)}
[ -n "$wine" ] && [ -x "$wine" ] || skip "Wine not found${wine:+ at $wine} (Debian package wine64)"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/vemra-wine.XXXXXX")
wineserver=$(command -v wineserver || ls /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver 2>/dev/null | head -n1)
stop_wineserver() { [ -n "$wineserver" ] && WINEPREFIX=$1 "$wineserver" -k >/dev/null 2>&1; }
cleanup() {
    stop_wineserver "$prefix"
    rm -rf "$prefix"
}
trap cleanup EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8 DISPLAY=
unset WINEARCH

# Wine's own programs, with the console's line ends made Unix ones.
run_wine() { timeout 300 "$wine" "$@" 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }

# Making a Wine prefix takes most of this test's time, so a fresh one is made
# once per build folder and Wine version, kept in WORKDIR, and every run
# works on a copy of it: each run still starts from an untouched prefix.
template=$work/wine-prefix
template_stamp=$template/.vemra-wine-version
wine_version=$("$wine" --version 2>/dev/null)
make_template() {
    rm -rf "$template" && mkdir -p "$template" || return 1
    WINEPREFIX=$template run_wine cmd /c ver >/dev/null || return 1
    stop_wineserver "$template"
    echo "$wine_version" >"$template_stamp"
}
{
    flock 9
    if [ -f "$template_stamp" ] && [ "$(cat "$template_stamp")" = "$wine_version" ] && [ -f "$template/system.reg" ]; then
        echo "Wine prefix: a copy of $template ($wine_version)"
    else
        make_template || { rm -rf "$template"; skip "Wine cannot start here: $wine cmd /c ver failed"; }
        echo "Wine prefix: made afresh in $template ($wine_version)"
    fi
    cp -a "$template/." "$prefix/" || fail "cannot copy the Wine prefix $template"
} 9>"$work/wine-prefix.lock"
rm -f "$prefix/.vemra-wine-version"
export WINEPREFIX=$prefix

version=$(run_wine cmd /c ver) || skip "Wine cannot start here: $wine cmd /c ver failed (exit $?)"
echo "Wine prefix ready: ${version//$'\n'/ }"

# A folder whose name holds an apostrophe and a blank: the registered path
# must keep them as they are.
folder="VEMRA's Lib"
mkdir -p "$prefix/drive_c/$folder" && cp "$dll" "$prefix/drive_c/$folder/" || fail "cannot copy the library"
module="C:\\$folder\\VEMRACore.dll"
script=$prefix/drive_c/VEMRAClient.vbs
cp "$here/client/VEMRAClient.vbs" "$script"

# What a client sees of the file: resources, and the type library in the
# Linux build's text form (which says win64 for the x86-64 build's own).
describe() { # ARCH FILE SYSTEM
    local what=$1 file=$2 system=$3 resources typelib
    resources=$(run_wine "$describer" resources "$file") || { echo "$resources"; fail "describing the $what resources"; }
    diff -u "$here/client/resources.expected" <(echo "$resources") ||
        fail "the $what library's resources differ from client/resources.expected"
    typelib=$(run_wine "$describer" typelib "$file") || { echo "$typelib"; fail "describing the $what type library"; }
    diff -u <(sed -e "2s/ win32 \"/ $system \"/" "$linux_typelib") <(echo "$typelib") ||
        fail "the $what type library differs from the Linux build's ($linux_typelib)"
    echo "Resources and type library of the $what build: as expected"
}
describer='C:\vemra_describe.exe'
cp "$build/vemra_describe.exe" "$prefix/drive_c/" || fail "vemra_describe.exe not built"
[ -f "$linux_typelib" ] || fail "the Linux type library $linux_typelib is missing"
describe x86_64 "$module" win64
if [ -f "$work/i686/VEMRACore.dll" ]; then
    cp "$work/i686/VEMRACore.dll" "$prefix/drive_c/VEMRACore-i686.dll"
    describe i686 'C:\VEMRACore-i686.dll' win32
else
    echo "No i686 build in $work: its resources and type library were not described"
fi

run_wine regsvr32 /s "$module" || fail "regsvr32 $module failed (exit $?)"

output=$(run_wine cscript //nologo 'C:\VEMRAClient.vbs') || { echo "$output"; fail "cscript failed"; }
if ! diff -u "$here/client/VEMRAClient.expected" <(echo "$output"); then
    fail "the script client's output differs from client/VEMRAClient.expected"
fi
echo "Script client: output as expected"

keys=('HKCR\VEMRACore.VEMRA.2' 'HKCR\VEMRACore.VEMRA' 'HKCR\CLSID\{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}')
typelib_key='HKCR\TypeLib\{0D071355-A55A-422E-B1E8-3C5069F12E41}'
registry=$(for key in "${keys[@]}"; do run_wine reg query "$key" /s; done | grep -v '^$' |
           sed -e "s|REG_SZ    ${module//\\/\\\\}\$|REG_SZ    %MODULE%|")
if ! diff -u "$here/client/registry.expected" <(echo "$registry"); then
    fail "the registry entries differ from client/registry.expected"
fi
run_wine reg query "$typelib_key\\2.1\\0" /s >/dev/null || fail "type library 2.1 not registered"
echo "Registry entries: as expected"

run_wine regsvr32 /s /u "$module" || fail "regsvr32 /u $module failed (exit $?)"
for key in "${keys[@]}" "$typelib_key"; do
    if run_wine reg query "$key" >/dev/null; then fail "$key is still there after regsvr32 /u"; fi
done
echo "Unregistration: entries removed"
echo "PASSED: VEMRACore.dll ($triplet) registered, driven by cscript and unregistered under Wine"
