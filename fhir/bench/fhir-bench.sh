#!/bin/sh
# Requests per second and latency (median, p99) of `vemra serve` with
# keep-alive, on 1 and 4 server threads, at 100 concurrent clients, with wrk;
# then the same rows through `vemra batch` for comparison.
#   fhir-bench.sh VEMRA [SECONDS]
set -eu
vemra=$1
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v wrk >/dev/null || { echo "fhir-bench: wrk is missing (Debian package wrk)" >&2; exit 1; }

for threads in 1 4; do
    "$vemra" serve --listen 127.0.0.1:0 --threads "$threads" >"$work/address" 2>/dev/null &
    server=$!
    while [ ! -s "$work/address" ]; do
        kill -0 "$server" 2>/dev/null || { echo "fhir-bench: vemra serve did not start" >&2; exit 1; }
        sleep 0.05
    done
    address=$(sed -n 's/^listening on \(http:[^ ]*\)\/$/\1/p' "$work/address")
    wrk -t 4 -c 100 -d 2s -s "$here/forward.lua" "$address" >/dev/null  # warm the memo of results
    printf 'serve, %s thread(s), 100 clients: ' "$threads"
    wrk -t 4 -c 100 -d "${seconds}s" --latency -s "$here/forward.lua" "$address" | tail -n 1
    kill -TERM "$server"
    wait "$server" || true
    : >"$work/address"
done

# The same 1,000 rows, 100 times over, through the batch on 1 and 4 jobs.
awk 'BEGIN { print "glucose,insulin"; for (k = 0; k < 100; k++) for (i = 0; i < 1000; i++)
            printf "%.1f,%d\n", 4.0 + (i % 50) * 0.1, 30 + int(i / 50) * 5 }' >"$work/rows.csv"
for jobs in 1 4; do
    start=$(date +%s.%N)
    "$vemra" batch "$work/rows.csv" -o "$work/out.csv" --hormone insulin --jobs "$jobs" --no-progress 2>/dev/null
    end=$(date +%s.%N)
    echo "$start $end" | awk -v jobs="$jobs" '{ printf "batch, %d job(s): rows/s %.0f\n", jobs, 100000 / ($2 - $1) }'
done
