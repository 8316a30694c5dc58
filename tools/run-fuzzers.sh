#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for
# SECONDS (default 60) from its committed seed corpus. A crash or a broken
# invariant fails the run; the input that caused it stays in
# build-fuzz/artifacts/ and is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${VEMRA_FUZZ_BUILD:-build-fuzz}
jobs=${JOBS:-$(nproc)}

# target  seed corpus
targets=(
    "CsvFuzz tools/vemra/fuzz/corpus"
    "WorkbookFuzz tools/vemra/fuzz/corpus-workbook"
    "RegistryFuzz platform/com/fuzz/corpus/registry"
    "TypeLibFuzz platform/com/fuzz/corpus/typelib"
    "PrivateProfileFuzz platform/profile/fuzz/corpus"
    "RequestFuzz fhir/fuzz/corpus"
    "MoCatalogueFuzz engine/rules/fuzz/corpus/catalogues"
    "LocaleNumberFuzz engine/rules/fuzz/corpus/numbers"
)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVEMRA_FUZZ=ON ${CMAKE_ARGS:-} >/dev/null
names=()
for entry in "${targets[@]}"; do names+=("${entry%% *}"); done
cmake --build "$build" -j "$jobs" --target "${names[@]}"

mkdir -p "$build/artifacts"
failed=0
for entry in "${targets[@]}"; do
    name=${entry%% *}
    seeds=${entry#* }
    work="$build/corpus/$name"
    mkdir -p "$work"
    binary=$(find "$build" -type f -name "$name" -perm -u+x | head -n 1)
    echo "== $name for ${seconds}s"
    if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$name-" "$work" "$seeds" >"$build/$name.log" 2>&1; then
        failed=1
        tail -n 60 "$build/$name.log"
        for artifact in "$build/artifacts/$name-"*; do
            [ -e "$artifact" ] || continue
            echo "-- input that failed: $artifact"
            od -A d -c "$artifact" | head -n 40
        done
    else
        grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/$name.log" || true
    fi
done
exit $failed
