#!/usr/bin/env bash
# Many pages at once: pages per second for the same folder converted by a
# sequential loop (one converter per page), by GNU parallel with two jobs
# (one converter per page, --keep-order), by parallel with two jobs handing
# each converter many pages (-X), and by one converter given every page.
# The folder holds the benchmarks' three kinds of page, 100 of each, from 1 to
# 100 KB. Usage: bench/many_pages.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$here/../build/default}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/pages"
for size in $(seq 1 100); do
    for kind in DataTable MinifiedTable TablesInMarkup; do
        "$build/bench/makepage" "$kind" "${size}K" > "$work/pages/$kind-$size.html"
    done
done
pages=("$work"/pages/*)
export PATH="$build/app:$PATH"

seconds() { # best of three runs of a command, in seconds
    local best=""
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        "$@" > /dev/null || { echo "failed: $*" >&2; exit 1; }
        end=$(date +%s.%N)
        best=$(awk -v t="$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" -v b="$best" \
            'BEGIN { print (b == "" || t < b) ? t : b }')
    done
    echo "$best"
}
sequential() { for page in "${pages[@]}"; do cellwright-convert "$page"; done; }
parallel_per_page() { parallel -j2 --keep-order --will-cite cellwright-convert ::: "${pages[@]}"; }
parallel_batches() { parallel -j2 -X --keep-order --will-cite cellwright-convert ::: "${pages[@]}"; }
one_process() { cellwright-convert "${pages[@]}"; }

echo "${#pages[@]} pages, $(du -sh "$work/pages" | cut -f1); $(nproc) cores, load $(cut -d ' ' -f1 /proc/loadavg)"
base=$(seconds sequential)
for way in sequential parallel_per_page parallel_batches one_process; do
    time=$(seconds "$way")
    awk -v n="${#pages[@]}" -v t="$time" -v b="$base" -v w="$way" \
        'BEGIN { printf "%-18s %7.2f s %8.0f pages/s  %5.2fx the sequential loop\n", w, t, n / t, b / t }'
done
