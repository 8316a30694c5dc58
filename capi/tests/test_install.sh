#!/bin/sh
# Installs libvemra into a temporary prefix and builds a C program against it
# with pkg-config, as a user of the installed library would; the program
# must report the project's version, VERSION.
#   test_install.sh BUILD_DIR C_COMPILER VERSION
set -eu
build=$1
cc=$2
version=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component capi >/dev/null
pc=$(find "$prefix" -name vemra.pc)
[ -n "$pc" ] || { echo "no vemra.pc installed"; exit 1; }
export PKG_CONFIG_PATH=$(dirname "$pc")
cat > "$prefix/use.c" <<'C'
#include <stdio.h>
#include <vemra.h>
int main(void) {
    double b, s;
    int code = vemra_forward(5.0, 60.0, VEMRA_INSULIN, &b, &s);
    printf("%s %d %.1f %.1f\n", vemra_version(), code, b, s);
    return code;
}
C
"$cc" "$prefix/use.c" -o "$prefix/use" $(pkg-config --cflags --libs vemra)
out=$(LD_LIBRARY_PATH=$(pkg-config --variable=libdir vemra) "$prefix/use")
[ "$out" = "$version 0 102.8 89.2" ] || { echo "unexpected output: $out"; exit 1; }

# The same program through CMake's find_package.
mkdir -p "$prefix/project"
cp "$prefix/use.c" "$prefix/project/use.c"
cat > "$prefix/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(use_vemra C)
find_package(vemra REQUIRED)
add_executable(use use.c)
target_link_libraries(use PRIVATE vemra::vemra)
CMAKE
cmake -S "$prefix/project" -B "$prefix/project/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$prefix/project/build" >/dev/null
out2=$("$prefix/project/build/use")
[ "$out2" = "$version 0 102.8 89.2" ] || { echo "unexpected output through find_package: $out2"; exit 1; }
echo "installed libvemra: $out"
