#!/usr/bin/env bash
# Debian's cminpack source package, from whose upstream tarball the Windows
# cross build and the web build compile MINPACK. `make deps` runs
#   fetch-cminpack-source.sh --apt-source   as root: adds a deb-src entry for the
#                                           Debian archive when apt has none and
#                                           reads the source index;
#   fetch-cminpack-source.sh [DIR]          fetches the package into DIR.
# The builds and their tests run only
#   fetch-cminpack-source.sh --check [DIR]  prints the tarball's path when its
#                                           SHA-256 is the one the package's
#                                           description (.dsc) lists; changes nothing.
# DIR defaults to third_party/cminpack in the tree. Exit status 0 on success,
# else 1 with the reason on standard error.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fetch_command="make deps"

mode=fetch
case ${1:-} in
    --check | --apt-source) mode=${1#--}; shift ;;
esac
dest=${1:-$(dirname "$here")/third_party/cminpack}

# The checked tarball of the description in DIR, printed; status 1 without one.
checked_tarball() {
    local dsc line
    dsc=$(ls "$1"/cminpack_*.dsc 2>/dev/null | head -n1)
    [ -n "$dsc" ] || return 1
    line=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | grep -E ' cminpack_[^ ]*\.orig\.tar\.[a-z0-9]+$' | head -n1)
    [ -n "$line" ] || return 1
    set -- $line "$(cd "$1" && pwd)"
    [ -f "$4/$3" ] && [ "$(sha256sum "$4/$3" | cut -d' ' -f1)" = "$1" ] && echo "$4/$3"
}

have_deb_src() {
    grep -rqsE '^(deb-src |Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}

add_apt_source() {
    if have_deb_src && [ -n "$(apt-cache showsrc cminpack 2>/dev/null)" ]; then
        return 0
    fi
    if [ "$(id -u)" != 0 ]; then
        echo "fetch-cminpack-source: apt has no source index of cminpack; run as root to add one" >&2
        return 1
    fi
    if ! have_deb_src; then
        if [ -f /etc/apt/sources.list.d/debian.sources ]; then
            # The Debian archive's own entries, as source entries.
            sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
                >/etc/apt/sources.list.d/debian-src.sources
        elif [ -f /etc/apt/sources.list ]; then
            grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' \
                >/etc/apt/sources.list.d/debian-src.list
        fi
    fi
    DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
}

case $mode in
    check)
        checked_tarball "$dest" && exit 0
        echo "no checked cminpack source package in $dest: '$fetch_command' fetches it" >&2
        exit 1
        ;;
    apt-source)
        add_apt_source
        exit
        ;;
esac

checked_tarball "$dest" >/dev/null && exit 0
mkdir -p "$dest" && cd "$dest" || exit 1
# Only the description and the upstream tarball are needed; a failure to fetch
# the packaging part alone does not matter.
apt-get source --download-only -q cminpack >/dev/null 2>&1
checked_tarball "$dest" >/dev/null && exit 0
echo "fetch-cminpack-source: no checked cminpack tarball in $dest (apt-get source cminpack failed)" >&2
exit 1
