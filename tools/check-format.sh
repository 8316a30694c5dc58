#!/usr/bin/env bash
# Fails when a C or C++ file in the tree differs from the house style in
# .clang-format. The generated grid data is left as the generator writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.cc' '*.cpp' '*.h' | grep -v '^engine/grid/')
clang-format --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files in the house style"
