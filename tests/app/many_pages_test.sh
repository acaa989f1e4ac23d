#!/usr/bin/env bash
# Many pages at once, as the README shows it: a folder of generated pages of
# the benchmarks' three kinds, plus hostile ones, converted by a plain
# sequential loop, by GNU parallel over two jobs (all lines in one output in
# the pages' order with --keep-order), and by find | xargs -0 -P (one output
# file per page). Every way must give the same lines; parallel also the same
# messages and the same exit code for every page.
# Usage: many_pages_test.sh CONVERTER MAKEPAGE
set -u
convert=$1
makepage=$2
# shellcheck source=../support/checks.bash
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.bash"

pages=$work/pages
mkdir -p "$pages" "$work/bin" "$work/home" "$work/sequential" "$work/xargs"
# The README calls the converter by its name.
ln -s "$(realpath "$convert")" "$work/bin/cellwright-convert"
export PATH="$work/bin:$PATH"

for size in $(seq 1 100); do
    for kind in DataTable MinifiedTable TablesInMarkup; do
        "$makepage" "$kind" "${size}K" > "$pages/$(printf '%s-%03d.html' "$kind" "$size")"
    done
done
mkdir "$pages/a-folder.html"                         # a directory named like a page
echo '<tr><td>secret</td></tr>' > "$pages/no-permission.html"
: > "$pages/empty.html"
printf '<tr><td>kept</td></tr><tr><td colspan=2147483648>x</td></tr>' > "$pages/oversized-span.html"
printf '<tr><td>quoted</td></tr>' > "$pages/it's a \"page\" & more.html"
printf '<tr><td>dash</td></tr>' > "$pages/-d.html"    # not an option: its path starts with the folder

# As root every file is readable: the conversions run as nobody, so that a
# page without read permission cannot be read.
as_user=(env HOME="$work/home")
if [[ $(id -u) -eq 0 ]]; then
    chown -R 65534:65534 "$work"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups "${as_user[@]}")
fi
chmod 000 "$pages/no-permission.html"

names=$(cd "$pages" && printf '%s\n' *)
check "pages in the folder" 306 "$(wc -l <<< "$names")"

# The sequential loop: one output per page, and each page's exit code.
"${as_user[@]}" bash -c '
    for page in "$1"/*; do
        cellwright-convert "$page" > "$2/${page##*/}.txt"
        echo "$?"
    done > "$3" 2> "$4"' sh "$pages" "$work/sequential" "$work/sequential.codes" "$work/sequential.err"
expected_lines=$(while IFS= read -r name; do cat "$work/sequential/$name.txt"; done <<< "$names" | md5sum)

# Sanity: the hostile pages fail as they should, the generated ones give lines.
codes=$(paste -d '|' <(echo "$names") "$work/sequential.codes")
check "a directory named like a page is unreadable" "a-folder.html|2" "$(grep '^a-folder' <<< "$codes")"
check "a page without read permission is unreadable" "no-permission.html|2" "$(grep '^no-permission' <<< "$codes")"
check "an oversized span fails" "oversized-span.html|1" "$(grep '^oversized' <<< "$codes")"
check "the lines before the oversized span are kept" "kept;" "$(cat "$work/sequential/oversized-span.html.txt")"
check "the generated pages convert" 300 "$(grep -c -E '^(DataTable|MinifiedTable|TablesInMarkup)-[0-9]+\.html\|0$' <<< "$codes")"
check "every generated page has lines" "" \
    "$(cd "$work/sequential" && find . -name '*Table*' -empty)"
check "the messages name the unreadable pages" 2 "$(grep -c -E "cannot read '.*/(a-folder|no-permission)\.html'" "$work/sequential.err")"

# GNU parallel, two jobs, all lines in one output in the pages' order.
"${as_user[@]}" bash -c '
    parallel -j2 --keep-order --will-cite --joblog "$1" \
        cellwright-convert ::: "$2"/* > "$3" 2> "$4"' \
    sh "$work/parallel.log" "$pages" "$work/parallel.out" "$work/parallel.err"
check "parallel --keep-order: the same lines in the same order" "$expected_lines" "$(md5sum < "$work/parallel.out")"
check "parallel --keep-order: the same messages" "$(cat "$work/sequential.err")" "$(cat "$work/parallel.err")"
# The job log's lines come in the order the jobs end; the sequence number is
# the page's place in the input.
parallel_codes=$(tail -n +2 "$work/parallel.log" | sort -n -k1,1 | cut -f7)
check "parallel --keep-order: the same exit code for every page" \
    "$(cat "$work/sequential.codes")" "$parallel_codes"

# Many pages to each converter (-X). A conversion error ends a converter's
# run, and with it the rest of its batch, so the page with the oversized span
# stays out here.
batch_pages=$(grep -vx 'oversized-span.html' <<< "$names")
mapfile -t batch_paths < <(sed "s|^|$pages/|" <<< "$batch_pages")
"${as_user[@]}" bash -c '
    parallel -j2 -X --keep-order --will-cite cellwright-convert ::: "${@:2}" > "$1" 2> /dev/null' \
    sh "$work/batches.out" "${batch_paths[@]}"
check "parallel -X --keep-order: the same lines in the same order" \
    "$(while IFS= read -r name; do cat "$work/sequential/$name.txt"; done <<< "$batch_pages" | md5sum)" \
    "$(md5sum < "$work/batches.out")"

# find | xargs -0 -P 2, one output file per page.
"${as_user[@]}" bash -c '
    find "$1" -mindepth 1 -maxdepth 1 -print0 |
        xargs -0 -P 2 -I {} sh -c '\''cellwright-convert "$1" > "$2/${1##*/}.txt"'\'' sh {} "$2"
    echo "$?"' sh "$pages" "$work/xargs" > "$work/xargs.code" 2> /dev/null
check "xargs -P: the same outputs" "" "$(diff -r "$work/sequential" "$work/xargs")"
check "xargs -P: a failed page makes the run fail" 123 "$(cat "$work/xargs.code")"

finish_checks
