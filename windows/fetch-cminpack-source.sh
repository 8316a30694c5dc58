#!/usr/bin/env bash
# Fetches Debian's cminpack source package into a folder (default: windows/sources)
# for the Windows cross build, which needs its upstream tarball. The tarball's
# SHA-256 is checked against the package description (.dsc). Adds a deb-src
# entry for the Debian archive to apt's sources when there is none (as root).
# Exit status 0 when a checked tarball is in place.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dest=${1:-$here/sources}
mkdir -p "$dest" && cd "$dest" || exit 1

# The tarball named in the .dsc, present and with the listed SHA-256.
tarball_ok() {
    local dsc line
    dsc=$(ls cminpack_*.dsc 2>/dev/null | head -n1)
    [ -n "$dsc" ] || return 1
    line=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | grep -E ' cminpack_[^ ]*\.orig\.tar\.[a-z0-9]+$' | head -n1)
    [ -n "$line" ] || return 1
    set -- $line
    [ -f "$3" ] && [ "$(sha256sum "$3" | cut -d' ' -f1)" = "$1" ]
}

tarball_ok && exit 0

have_deb_src() {
    grep -rqsE '^(deb-src |Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}

if ! have_deb_src; then
    if [ "$(id -u)" != 0 ]; then
        echo "fetch-cminpack-source: apt has no deb-src entry; run as root to add one" >&2
        exit 1
    fi
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        # The Debian archive's own entries, as source entries.
        sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            > /etc/apt/sources.list.d/debian-src.sources
    elif [ -f /etc/apt/sources.list ]; then
        grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' \
            > /etc/apt/sources.list.d/debian-src.list
    fi
    DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null || true
fi

# Only the .dsc and the upstream tarball are needed; a failure to fetch the
# packaging part alone does not matter.
apt-get source --download-only -q cminpack >/dev/null 2>&1 || true
if tarball_ok; then
    exit 0
fi
echo "fetch-cminpack-source: no checked cminpack tarball in $dest" >&2
exit 1
