#!/usr/bin/env bash
# Configuring the project and starting the Windows cross build never fetch
# anything or touch apt: with no cminpack source package in place, both only
# say which command fetches it. Run by CTest:
#   configure-changes-nothing.sh SOURCE_DIR WORKDIR
# apt-get, apt-cache and sudo are replaced by stand-ins that record each call;
# any call fails the test.
set -uo pipefail

source_dir=$1 work=$2
fail() { echo "FAILED: $*"; exit 1; }

rm -rf "$work" && mkdir -p "$work/bin" "$work/no-source" || fail "cannot make $work"
calls=$work/calls
for tool in apt-get apt-cache sudo; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$calls" >"$work/bin/$tool"
    chmod +x "$work/bin/$tool"
done
export PATH=$work/bin:$PATH
no_source=$work/no-source

# Configuring: the web page is left out with the reason; nothing is fetched.
cmake -S "$source_dir" -B "$work/build" -DVEMRA_CMINPACK_SOURCE_DIR="$no_source" \
    -DVEMRA_BUILD_BENCHMARKS=OFF >"$work/configure.log" 2>&1 || { tail -n 30 "$work/configure.log"; fail "configuring"; }
reason=$(sed -n 's/^VEMRA_WEB_SKIP_REASON:INTERNAL=//p' "$work/build/CMakeCache.txt")
echo "Web page when configured without the source: ${reason:-built}"
case $reason in
    *"make deps"*) ;;
    "emcc not found"* | "acorn not found"* | "node not found"*) echo "(the web page's own tools are missing)" ;;
    *) fail "the web page's reason does not say that 'make deps' fetches the source: '$reason'" ;;
esac

# The cross build's test: skipped with the same advice.
command -v x86_64-w64-mingw32-g++ >/dev/null || { echo "SKIPPED: x86_64-w64-mingw32-g++ not found"; exit 77; }
touch "$work/VEMRACore.idl"
output=$(VEMRA_CMINPACK_SOURCE_DIR=$no_source "$source_dir/windows/run-windows-test.sh" build x86_64 "$work/windows" \
             "$work/VEMRACore.idl" "$work/VEMRACore.tlb")
status=$?
echo "$output"
[ "$status" = 77 ] || fail "the cross-build test ended with $status, not 77 (skipped)"
grep -qF "make deps" <<<"$output" || fail "the cross-build test does not say that 'make deps' fetches the source"

[ ! -s "$calls" ] || { cat "$calls"; fail "apt or sudo was called"; }
[ -z "$(ls -A "$no_source")" ] || fail "files appeared in $no_source: $(ls -A "$no_source")"
rm -rf "$work/build"
echo "PASSED: configuring and the cross-build test fetch nothing and name 'make deps'"
