#!/usr/bin/env bash
# The 64-bit setup program's pages under Wine64 on a virtual X display, clicked
# through by the project's driver program (windows/driver) from the *.drive
# scripts beside this file, run by CTest:
#   run-setup-pages-test.sh WORKDIR IDL TYPELIB REGISTRY_NSH VERSION PUBLISHER [--skip REASON]
# Builds the setup programs (make-setup.sh with the same arguments), then in a
# throwaway prefix: the setup's welcome, licence, folder and progress pages;
# Finish with "Start VEMRA2 Calculator" left ticked starts the installed
# calculator; the uninstaller's pages remove it again; then a Spanish user's
# setup shows its pages and its own texts in Spanish. The last page's picture
# is kept in WORKDIR/setup-finish-page.png for a look.
# Exit status 77, with the reason, where MinGW, NSIS, Wine or Xvfb is missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$1 version=$5
setup_args=("${@:1:6}")
shift 6

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
[ "${1:-}" = --skip ] && skip "$2"

made=$("$here/make-setup.sh" "${setup_args[@]}")
status=$?
echo "$made"
[ "$status" = 0 ] || exit "$status"
setup=$(tail -n2 <<<"$made" | head -n1)
driver=$work/x86_64/vemra_driver.exe
[ -f "$driver" ] || fail "$driver not built"

wine=${VEMRA_WINE-$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null || command -v wine)}
[ -n "$wine" ] && [ -x "$wine" ] || skip "Wine not found (Debian package wine64)"
wineserver=$(command -v wineserver || ls /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver 2>/dev/null | head -n1)
[ -n "$wineserver" ] || skip "wineserver not found (Debian package wine64)"
command -v Xvfb >/dev/null || skip "Xvfb not found (Debian package xvfb)"
command -v import >/dev/null || skip "import not found (Debian package imagemagick)"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vemra-setup-pages.XXXXXX") || fail "cannot make a temporary folder"
xvfb_pid=''
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset WINEARCH
cleanup() {
    "$wineserver" -k >/dev/null 2>&1
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

. "$here/../display-session.sh"

start_display

run_wine() { timeout 120 "$wine" "$@" 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }
run_wine cmd /c ver >/dev/null || skip "Wine cannot start here: $wine cmd /c ver failed"
"$wineserver" -p  # one server for the rest of the test, so programs start quickly
# With no window manager on the display, Wine draws the title bars itself.
run_wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null || fail "reg add failed"
drive_c=$WINEPREFIX/drive_c
mkdir -p "$drive_c/VEMRA-test"
cp "$driver" "$setup" "$drive_c/VEMRA-test/" || fail "cannot copy the driver and the setup"
installed="$drive_c/Program Files/VEMRA"

drive() { # SCRIPT
    sed -e "s/@VERSION@/$version/g" "$here/$1" | timeout 180 "$wine" 'C:\VEMRA-test\vemra_driver.exe' 2>/dev/null |
        tr -d '\r' >"$tmp/driver.out"
    local status=${PIPESTATUS[1]}
    [ "$status" = 0 ] || { cat "$tmp/driver.out"; fail "$1"; }
    echo "$1: passed"
}
# Waits until PID, a program started in the background, has ended with status 0.
finished() { # PID WHAT
    wait_until 120 "$2 to end" bash -c "! kill -0 $1 2>/dev/null"
    wait "$1" || fail "$2 ended with status $?"
}

timeout 300 "$wine" "C:\\VEMRA-test\\$(basename "$setup")" >"$tmp/setup.log" 2>&1 &
setup_pid=$!
drive setup-pages.drive
import -window root "$tmp/finish-page.png" && cp "$tmp/finish-page.png" "$work/setup-finish-page.png"  # kept for a look
drive setup-finish.drive
finished "$setup_pid" "the setup"
for file in VEMRA2Calculator.exe VEMRACore.dll LICENSE.txt "Uninstall VEMRA2 Calculator.exe"; do
    [ -f "$installed/$file" ] || fail "the setup did not install $file"
done
echo "The setup's pages installed the calculator, and Finish started it"

timeout 300 "$wine" 'C:\Program Files\VEMRA\Uninstall VEMRA2 Calculator.exe' >"$tmp/uninstall.log" 2>&1 &
uninstall_pid=$!
drive uninstall-pages.drive
finished "$uninstall_pid" "the uninstaller"
timeout 120 "$wineserver" -w  # the uninstaller runs from a copy of itself
[ ! -e "$installed" ] || fail "the uninstaller left ${installed#"$drive_c/"}: $(ls -A "$installed")"
# A Spanish user's setup: Wine takes the interface language from the locale
# (`make deps` makes it), and the driver runs in it too.
locale -a | grep -qix 'es_ES.utf-\?8' || fail "the system has no locale es_ES.UTF-8 (make deps makes it)"
timeout 300 env LC_ALL=es_ES.UTF-8 "$wine" "C:\\VEMRA-test\\$(basename "$setup")" >"$tmp/setup-es.log" 2>&1 &
setup_pid=$!
LC_ALL=es_ES.UTF-8 drive setup-spanish.drive
finished "$setup_pid" "the Spanish setup"
echo "The setup chose Spanish for a Spanish user, its own texts included"
echo "PASSED: $(basename "$setup"): its pages install, Finish starts the calculator, the uninstaller's pages remove it; in Spanish for a Spanish user"
