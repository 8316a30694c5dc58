#!/bin/sh
# Makes the Debian packages from a finished build:
#   build-debs.sh DEBIAN_FOLDER BUILD_DIR OUTPUT_DIR VERSION LIBDIR MACHINE_REGISTRY_FILE
# The debian/ folder is copied into a fresh staging folder with a changelog
# for VERSION; debhelper installs BUILD_DIR's files there and packs them. The
# .deb files end up in OUTPUT_DIR.
set -eu
debian=$1
build=$(cd "$2" && pwd)
output=$3
version=$4
libdir=$5
export VEMRA_MACHINE_REGISTRY_FILE="$6"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
if [ "$libdir" != "lib/$multiarch" ]; then
    echo "build-debs.sh: the build installs libraries into $libdir; packages need lib/$multiarch" >&2
    echo "  (configure with -DCMAKE_INSTALL_LIBDIR=lib/$multiarch)" >&2
    exit 1
fi

mkdir -p "$output"
output=$(cd "$output" && pwd)
stage="$output/vemra-$version"
rm -rf "$stage"
rm -f "$output"/*.deb "$output"/*.buildinfo "$output"/*.changes
mkdir -p "$stage"
cp -R "$debian" "$stage/debian"

# The changelog's date is the last commit's when the sources are a git
# checkout, so the same sources give the same packages.
date=$(git -C "$debian" log -1 --format=%cD 2>/dev/null || date -R)
cat > "$stage/debian/changelog" <<CHANGELOG
vemra ($version) unstable; urgency=medium

  * Packages built from the project's source tree.

 -- The VEMRA Calculator authors <vemra-support@example.org>  $date
CHANGELOG

cd "$stage"
VEMRA_BUILD_DIR="$build" dpkg-buildpackage -b -d -uc -us --no-sign >"$output/dpkg-buildpackage.log" 2>&1 || {
    cat "$output/dpkg-buildpackage.log" >&2
    exit 1
}
cd "$output"
rm -rf "$stage"
ls "$output"/*.deb
