#!/usr/bin/env bash
# The 64-bit setup program under Wine64, run by CTest:
#   run-installer-test.sh WORKDIR IDL TYPELIB REGISTRY_NSH VERSION PUBLISHER [--calculator ARCH FILE]... [--skip REASON]
# Builds the programs and the setup programs (as `make windows` does; the
# arguments are make-setup.sh's), then in one throwaway prefix in WORKDIR: a
# silent install over what the earlier component-only setup left, which goes;
# the calculator, the libraries, the Start-menu entry and the
# installed-programs entry; the VBScript client through the installed 64-bit
# library; the 32-bit library and its entries in the 32-bit registry view
# (present, not called); vemra.oxt and both worksheet add-ins in the program
# folder, the Start-menu entry that opens the extension, and no setting of
# LibreOffice or Excel touched. Then a second install into another folder, after
# which the first copy's uninstaller leaves the live copy working, and a setup
# run again installs where that copy is; its silent uninstall leaves no file
# and no key of ours.
# Exit status 77, with the reason, where MinGW, NSIS or Wine is missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
client=$here/../client
work=$1 version=$5 publisher=$6

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
setup_args=("${@:1:6}")
calculator64=$work/x86_64/VEMRA2Calculator.exe
shift 6
while [ $# -gt 0 ]; do
    case $1 in
        --skip) skip "$2" ;;
        --calculator)
            [ "$2" = x86_64 ] && calculator64=$3
            setup_args+=("$1" "$2" "$3")
            shift 3
            ;;
        *) fail "unexpected argument $1" ;;
    esac
done

made=$("$here/make-setup.sh" "${setup_args[@]}")
status=$?
echo "$made"
[ "$status" = 0 ] || exit "$status"
setup=$(tail -n2 <<<"$made" | head -n1)

# VEMRA_WINE names another Wine loader.
wine=${VEMRA_WINE-$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null || command -v wine)}
[ -n "$wine" ] && [ -x "$wine" ] || skip "Wine not found${wine:+ at $wine} (Debian package wine64)"
wineserver=$(command -v wineserver || ls /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver 2>/dev/null | head -n1)

prefix=$work/installer-prefix
rm -rf "$prefix"
cleanup() {
    [ -n "$wineserver" ] && WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1
    rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8 DISPLAY=
unset WINEARCH

# Wine's own programs, with the console's line ends made Unix ones.
run_wine() { timeout 300 "$wine" "$@" 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }
# Waits for every program of the prefix, the uninstaller's copy of itself too.
settle() { [ -z "$wineserver" ] || timeout 300 "$wineserver" -w; }

run_wine cmd /c ver >/dev/null || skip "Wine cannot start here: $wine cmd /c ver failed"
echo "Wine prefix ready in $prefix"

folder64='C:\Program Files\VEMRA'
folder32='C:\Program Files (x86)\VEMRA'
unix64="$prefix/drive_c/Program Files/VEMRA"
unix32="$prefix/drive_c/Program Files (x86)/VEMRA"
uninstaller="Uninstall VEMRA2 Calculator.exe"
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/VEMRA2 Calculator.lnk"
extension_shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Add VEMRA functions to LibreOffice.lnk"
spreadsheet_files=(vemra.oxt VEMRA-x64.xll VEMRA-x86.xll)
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VEMRA'
class_keys=('HKCR\VEMRACore.VEMRA.2' 'HKCR\VEMRACore.VEMRA' 'HKCR\CLSID\{F36DB2A5-2047-4B20-8BC9-B27E3CAA7071}')
typelib_key='HKCR\TypeLib\{0D071355-A55A-422E-B1E8-3C5069F12E41}'
interface_key='HKCR\Interface\{9E533CFE-A962-45F7-AABF-CF2378EC8958}'

# What the earlier component-only setup left: its two folders and its entry.
old_unix64="$prefix/drive_c/Program Files/VEMRACore"
old_unix32="$prefix/drive_c/Program Files (x86)/VEMRACore"
old_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VEMRACore'
mkdir -p "$old_unix64" "$old_unix32" &&
    cp "$work/x86_64/VEMRACore.dll" "$old_unix64/" &&
    cp "$work/x86_64/VEMRACore.dll" "$old_unix64/Uninstall VEMRACore.exe" &&
    cp "$work/i686/VEMRACore.dll" "$old_unix32/" || fail "cannot lay out the component-only setup's folders"
run_wine reg add "$old_key" /v InstallLocation /d 'C:\Program Files\VEMRACore' /f >/dev/null ||
    fail "cannot write the component-only setup's entry"

cp "$setup" "$prefix/drive_c/setup.exe" || fail "cannot copy the setup program"
run_wine 'C:\setup.exe' /S || fail "the silent install failed (exit $?)"
settle
for file in "$unix64/VEMRA2Calculator.exe" "$unix64/VEMRACore.dll" "$unix64/LICENSE.txt" "$unix64/$uninstaller" \
            "$unix32/VEMRACore.dll"; do
    [ -f "$file" ] || fail "${file#"$prefix/"} not installed"
done
cmp -s "$unix64/VEMRA2Calculator.exe" "$calculator64" || fail "the installed calculator is not $calculator64"
cmp -s "$unix64/VEMRACore.dll" "$work/x86_64/VEMRACore.dll" || fail "the 64-bit folder does not hold the x86_64 library"
cmp -s "$unix32/VEMRACore.dll" "$work/i686/VEMRACore.dll" || fail "the 32-bit folder does not hold the i686 library"
cmp -s "$unix64/vemra.oxt" "$VEMRA_OXT" || fail "the installed vemra.oxt is not $VEMRA_OXT"
cmp -s "$unix64/VEMRA-x64.xll" "$work/xll-x86_64/VEMRA-x64.xll" || fail "the installed VEMRA-x64.xll is not the build's"
cmp -s "$unix64/VEMRA-x86.xll" "$work/xll-i686/VEMRA-x86.xll" || fail "the installed VEMRA-x86.xll is not the build's"
echo "Silent install: the calculator, both libraries, the licence, the uninstaller, vemra.oxt and both add-ins in place"
# The setup leaves the spreadsheets' settings alone: no registry entry names
# the extension or an add-in.
for hive in system.reg user.reg userdef.reg; do
    if grep -qiE 'vemra\.oxt|\.xll' "$prefix/$hive"; then
        grep -iE 'vemra\.oxt|\.xll' "$prefix/$hive"
        fail "$hive names the extension or an add-in"
    fi
done
echo "No registry entry names vemra.oxt or an add-in: LibreOffice and Excel are left as they were"
for path in "$old_unix64" "$old_unix32"; do
    [ ! -e "$path" ] || fail "the component-only setup's ${path#"$prefix/"} is still there"
done
if run_wine reg query "$old_key" >/dev/null; then fail "the component-only setup's entry is still there"; fi
echo "The component-only setup's folders and entry: removed"

# What a copy installed in FOLDER (a Windows path) owns as the live copy: the
# Start-menu entry of every user starts its calculator; the installed-programs
# entry names it; its library is registered and serves a 64-bit script client;
# the 32-bit library and its entries are in the 32-bit registry view.
check_live_copy() { # FOLDER
    local folder=$1 entry registered output registry32 win32
    [ -f "$shortcut" ] || fail "no Start-menu entry ${shortcut#"$prefix/"}"
    grep -qaF "$folder\VEMRA2Calculator.exe" "$shortcut" ||
        fail "the Start-menu entry does not start $folder\VEMRA2Calculator.exe"
    echo "Start-menu entry: VEMRA2 Calculator starts $folder\VEMRA2Calculator.exe"
    [ -f "$extension_shortcut" ] || fail "no Start-menu entry ${extension_shortcut#"$prefix/"}"
    grep -qaF "$folder\vemra.oxt" "$extension_shortcut" ||
        fail "the Start-menu entry 'Add VEMRA functions to LibreOffice' does not open $folder\vemra.oxt"
    echo "Start-menu entry: Add VEMRA functions to LibreOffice opens $folder\vemra.oxt"

    entry=$(run_wine reg query "$uninstall_key") || fail "no installed-programs entry $uninstall_key"
    for expected in "DisplayName    REG_SZ    VEMRA2 Calculator $version" "DisplayVersion    REG_SZ    $version" \
                     "Publisher    REG_SZ    $publisher" \
                     "DisplayIcon    REG_SZ    \"$folder\\VEMRA2Calculator.exe\",0" \
                     "InstallLocation    REG_SZ    $folder" \
                     "UninstallString    REG_SZ    \"$folder\\$uninstaller\""; do
        grep -qF -- "$expected" <<<"$entry" || { echo "$entry"; fail "the installed-programs entry lacks '$expected'"; }
    done
    echo "Installed-programs entry: version $version, publisher and the uninstaller in $folder"

    registered=$(run_wine reg query "${class_keys[2]}\InprocServer32" /ve) || fail "the class is not registered"
    grep -qF "REG_SZ    $folder\VEMRACore.dll" <<<"$registered" ||
        { echo "$registered"; fail "the class is not registered with $folder\VEMRACore.dll"; }
    output=$(run_wine 'C:\windows\system32\cscript.exe' //nologo 'C:\VEMRAClient.vbs') ||
        { echo "$output"; fail "cscript failed"; }
    diff -u "$client/VEMRAClient.expected" <(echo "$output") ||
        fail "the script client's output differs from client/VEMRAClient.expected"
    echo "Script client through $folder\VEMRACore.dll: output as expected"

    # Where a 32-bit client looks: the 32-bit registry view.
    [ -f "$unix32/VEMRACore.dll" ] || fail "the 32-bit library is gone"
    registry32=$(query32 "${class_keys[@]}" | sed -e "s|REG_SZ    ${folder32//\\/\\\\}\\\\VEMRACore.dll\$|REG_SZ    %MODULE%|")
    diff -u "$client/registry.expected" <(echo "$registry32") ||
        fail "the 32-bit registry view differs from client/registry.expected"
    win32=$(run_wine reg query "$typelib_key\\2.1\\0\\win32" /ve /reg:32) || fail "no win32 type library entry"
    grep -qF "$folder32\\VEMRACore.dll" <<<"$win32" || { echo "$win32"; fail "the win32 type library entry names another file"; }
    run_wine reg query "$interface_key\\TypeLib" /reg:32 >/dev/null || fail "no 32-bit entry of interface IVEMRA"
    echo "32-bit view: class, type library and interface entries name the 32-bit library"
}
query32() { for key in "$@"; do run_wine reg query "$key" /s /reg:32; done | grep -v '^$'; }
cp "$client/VEMRAClient.vbs" "$prefix/drive_c/VEMRAClient.vbs"
check_live_copy "$folder64"

# Installed again into another folder: that copy takes over. Its setup offers
# the folder of the copy installed last, which a silent setup takes.
other='C:\Apps\VEMRA'
unix_other="$prefix/drive_c/Apps/VEMRA"
run_wine 'C:\setup.exe' /S "/D=$other" || fail "the silent install into $other failed (exit $?)"
settle
check_live_copy "$other"
# The first copy's uninstaller removes that copy and leaves the live one alone.
run_wine "$folder64\\$uninstaller" /S || fail "the first copy's silent uninstall failed (exit $?)"
settle
[ ! -e "$unix64" ] || fail "${unix64#"$prefix/"} is still there: $(ls -A "$unix64")"
for file in VEMRA2Calculator.exe VEMRACore.dll LICENSE.txt "$uninstaller" "${spreadsheet_files[@]}"; do
    [ -f "$unix_other/$file" ] || fail "the first copy's uninstaller removed $other\\$file"
done
check_live_copy "$other"
echo "Reinstalled into $other: the first copy's uninstaller removed only that copy"
rm "$unix_other/LICENSE.txt"
run_wine 'C:\setup.exe' /S || fail "the silent install over $other failed (exit $?)"
settle
[ -f "$unix_other/LICENSE.txt" ] && [ ! -e "$unix64" ] || fail "a setup run again did not install into $other"
check_live_copy "$other"
echo "A setup run again installs into $other, where the copy installed last is"

# The live copy's uninstaller, silently; it runs from a copy of itself, so wait for it.
run_wine "$other\\$uninstaller" /S || fail "the silent uninstall failed (exit $?)"
settle
for path in "$unix_other" "$unix64" "$unix32" "$shortcut" "$extension_shortcut"; do
    [ ! -e "$path" ] || fail "${path#"$prefix/"} is still there: $(ls -A "$path")"
done
for view in 64 32; do
    for key in "${class_keys[@]}" "$typelib_key" "$interface_key" "$uninstall_key"; do
        if run_wine reg query "$key" /reg:$view >/dev/null; then fail "$key (view $view) is still there"; fi
    done
done
echo "Silent uninstall: no file and no key left"
echo "PASSED: $(basename "$setup") installs, serves the script client, installs into a second folder, and uninstalls both copies under Wine"
