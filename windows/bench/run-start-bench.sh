#!/usr/bin/env bash
# Start-up benchmark of the Windows calculator under Wine64: the calculator
# and a bare Win32 window, each started and timed to its first visible,
# idle window by one console program in one wineserver, interleaved, and
# their ratio (start/bare).
#   run-start-bench.sh CROSS_BUILD [RUNS]       (RUNS default 20)
#   run-start-bench.sh CROSS_BUILD --trace FILE
# CROSS_BUILD is the x86_64 cross build folder (WORKDIR/x86_64 of the Windows
# tests), which holds VEMRA2Calculator.exe, VEMRACore.dll and the benchmark's
# programs. --trace starts the calculator once with Wine's load and time
# stamps on and writes them to FILE. VEMRA_BENCH_PEER=FILE.exe takes that
# program as the peer instead of the bare window (an earlier build of the
# calculator, for a before-and-after in one run). Everything runs in a
# temporary prefix on its own virtual display, stopped and removed at the end.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd) || exit 2
shift
fail() { echo "FAILED: $*" >&2; exit 1; }
for file in VEMRA2Calculator.exe VEMRACore.dll vemra_bare_window.exe vemra_start_time.exe; do
    [ -f "$build/$file" ] || fail "$build/$file not built"
done
wine=${VEMRA_WINE-$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null || command -v wine)}
wineserver=$(command -v wineserver || ls /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver 2>/dev/null | head -n1)
[ -x "$wine" ] && [ -n "$wineserver" ] || fail "Wine not found (Debian package wine64)"
command -v Xvfb >/dev/null || fail "Xvfb not found (Debian package xvfb)"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vemra-start-bench.XXXXXX")
xvfb_pid=''
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
export CUPS_SERVER=$tmp/no-cups.sock  # no printer: never the machine's own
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

# The prefix is made once per build folder and Wine version and copied.
template=$build/start-bench-wine-prefix
stamp=$template/.vemra-wine-version
wine_version=$("$wine" --version 2>/dev/null)
if ! [ -f "$stamp" ] || [ "$(cat "$stamp")" != "$wine_version" ]; then
    rm -rf "$template" && mkdir -p "$template"
    WINEPREFIX=$template timeout 300 "$wine" cmd /c ver >/dev/null 2>&1 || fail "Wine cannot make a prefix"
    WINEPREFIX=$template "$wineserver" -w
    echo "$wine_version" >"$stamp"
fi
cp -a "$template/." "$WINEPREFIX/" || fail "cannot copy the Wine prefix"
run_wine() { timeout 120 "$wine" "$@" 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }

folder=$WINEPREFIX/drive_c/VEMRA-bench
mkdir -p "$folder"
cp "$build"/{VEMRA2Calculator.exe,VEMRACore.dll,vemra_bare_window.exe,vemra_start_time.exe} "$folder/"
peer='C:\VEMRA-bench\vemra_bare_window.exe'
if [ -n "${VEMRA_BENCH_PEER:-}" ]; then
    cp "$VEMRA_BENCH_PEER" "$folder/peer.exe" || fail "no peer program $VEMRA_BENCH_PEER"
    peer='C:\VEMRA-bench\peer.exe'
fi
"$wineserver" -p
run_wine regsvr32 /s 'C:\VEMRA-bench\VEMRACore.dll' || fail "regsvr32 VEMRACore.dll failed"
run_wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null || fail "reg add failed"

if [ "${1:-}" = --trace ]; then
    [ -n "${2:-}" ] || fail "--trace needs a file"
    # One start first, so that the traced one finds the settings file as
    # later starts do.
    run_wine 'C:\VEMRA-bench\vemra_start_time.exe' 1 'C:\VEMRA-bench\VEMRA2Calculator.exe' \
        'C:\VEMRA-bench\vemra_bare_window.exe' >/dev/null || fail "the calculator did not start"
    WINEDEBUG=${VEMRA_TRACE_CHANNELS:-+timestamp,+loaddll} timeout 120 "$wine" 'C:\VEMRA-bench\vemra_start_time.exe' 1 \
        'C:\VEMRA-bench\VEMRA2Calculator.exe' 'C:\VEMRA-bench\vemra_bare_window.exe' >/dev/null 2>"$2"
    echo "Wrote the trace of two starts of each to $2"
    exit 0
fi
runs=${1:-20}
echo "program: the calculator; peer: ${VEMRA_BENCH_PEER:-the bare window}"
run_wine 'C:\VEMRA-bench\vemra_start_time.exe' "$runs" 'C:\VEMRA-bench\VEMRA2Calculator.exe' "$peer" ||
    fail "the benchmark did not finish"
