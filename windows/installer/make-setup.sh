#!/usr/bin/env bash
# Builds VEMRACore.dll for x86-64 and i686 and the setup program that installs
# both, all in WORKDIR:
#   make-setup.sh WORKDIR IDL TYPELIB REGISTRY_NSH VERSION PUBLISHER
# Prints the setup program's path as its last line. Exit status 77, with the
# reason, where the toolchain, the cminpack source or makensis is missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$1 idl=$2 typelib=$3 registry=$4 version=$5 publisher=$6

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

command -v makensis >/dev/null || skip "makensis not found (Debian package nsis)"
[ -f "$registry" ] || fail "the registry include $registry is missing"

for arch in x86_64 i686; do
    "$here/../run-windows-test.sh" build "$arch" "$work" "$idl" "$typelib"
    status=$?
    [ "$status" = 0 ] || exit "$status"
done

setup=$work/VEMRACore-$version-setup.exe
log=$work/setup.log
if ! makensis -V2 -WX -NOCD \
        "-DVERSION=$version" "-DPUBLISHER=$publisher" \
        "-DDLL64=$work/x86_64/VEMRACore.dll" "-DDLL32=$work/i686/VEMRACore.dll" \
        "-DREGISTRY=$registry" "-DOUTFILE=$setup" \
        "$here/VEMRACore.nsi" >"$log" 2>&1; then
    cat "$log"
    fail "makensis (log: $log)"
fi
for file in "$work/x86_64/VEMRACore.dll" "$work/i686/VEMRACore.dll" "$setup"; do
    echo "$(stat -c %s "$file") bytes  $file"
done
echo "$setup"
