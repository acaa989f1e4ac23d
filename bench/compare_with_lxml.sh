#!/usr/bin/env bash
# The converter as a whole process against a short lxml script doing the same
# job, on the same 10 MB page. Usage: bench/compare_with_lxml.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$here/../build/default}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/makepage" DataTable 10 > "$work/page.html"
seconds() { # best of five runs of a command, in seconds
    local best=999
    for _ in 1 2 3 4 5; do
        local start end
        start=$(date +%s.%N)
        "$@" > /dev/null || { echo "failed: $*" >&2; exit 1; }
        end=$(date +%s.%N)
        best=$(echo "if ($end - $start < $best) $end - $start else $best" | bc -l)
    done
    echo "$best"
}
ours=$(seconds "$build/app/cellwright-convert" "$work/page.html")
# Debian's own Python, which python3-lxml installs into.
theirs=$(seconds /usr/bin/python3 "$here/lxml_convert.py" "$work/page.html")
printf 'cellwright-convert: %.3f s\nlxml script:        %.3f s\nratio:              %.0fx\n' \
    "$ours" "$theirs" "$(echo "$theirs / $ours" | bc -l)"
