#!/usr/bin/env bash
# The command-line converter as a user runs it: output, options, exit codes.
# Usage: converter_test.sh CONVERTER DATA_DIR VERSION PRINT_LINE_BOUND
set -u
convert=$1
data=$2
bound=$("$4") # the engine's bound on a line's length, in bytes
# shellcheck source=../support/checks.bash
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.bash"

for page in "$data"/*.html; do
    "$convert" "$page" > "$work/out.txt"
    check "lines of $(basename "$page")" "$(od -An -tx1 "${page%.html}.txt")" "$(od -An -tx1 "$work/out.txt")"
done

# Clean cells and quoting on a small page in windows-1252 that declares it:
# header cells, references, indentation, a line break, a cell spanning rows,
# the delimiter and quotes in cells; the lines in UTF-8.
clean_page="$(dirname "$0")/data/packages.html"
"$convert" --clean --quote "$clean_page" > "$work/out.txt"
check "--clean --quote lines of packages.html" \
    "$(od -An -tx1 "${clean_page%.html}.clean-quote.txt")" "$(od -An -tx1 "$work/out.txt")"
check "--quote alone quotes the exact text" '"a;b";"""";' \
    "$(printf '<tr><td>a;b</td><td>"</td></tr>' | "$convert" --quote)"
printf '<meta charset="x-no-such-set"><tr><td>a&amp;b</td></tr>' > "$work/unknown.html"
check "--clean: a label browsers do not know is passed over" 'a&b;' \
    "$("$convert" --clean "$work/unknown.html")"
# A set browsers know but no decoder here reads.
printf '<meta charset="iso-2022-kr"><tr><td>a</td></tr>' > "$work/charset.html"
out=$("$convert" --clean "$work/charset.html" - 2> "$work/err" <<< '<tr><td>b</td></tr>'); code=$?
check "--clean: unknown character set exit code" 2 "$code"
check "--clean: unknown character set, the others still converted" 'b;' "$out"
check "--clean: unknown character set named" 1 "$(grep -c "unknown character set 'iso-2022-kr'" "$work/err")"

table='<tr><td>a</td><td>b</td></tr>'
check "standard input" $'a;b;' "$("$convert" <<< "$table")"
check "dash reads standard input" $'a;b;' "$(printf '%s' "$table" | "$convert" -)"
check "tab" $'a\tb\t' "$(printf '%s' "$table" | "$convert" --tab)"
check "custom delimiter" 'a, b, ' "$(printf '%s' "$table" | "$convert" -d ', ')"
check "empty delimiter" 'ab' "$(printf '%s' "$table" | "$convert" -d '')"
check "crlf" ' 61 3b 62 3b 0d 0a' "$(printf '%s' "$table" | "$convert" --crlf | od -An -tx1)"
check "each file on its own" $'a;b;\na;b;' "$(printf '%s' "$table" > "$work/t.html"; "$convert" "$work/t.html" "$work/t.html")"

# An oversized span: the lines before it are written, the message names the digits.
printf '<tr><td>a</td></tr><tr><td colspan=2147483648>b</td></tr>' > "$work/span.html"
out=$("$convert" "$work/span.html" 2> "$work/err"); code=$?
check "oversized span exit code" 1 "$code"
check "oversized span keeps earlier lines" 'a;' "$out"
check "oversized span message" "1" "$(grep -c "'2147483648' is not a valid integer value" "$work/err")"

# An unreadable file is named, the others are still converted, the exit code is 2.
out=$("$convert" "$work/missing.html" "$work/t.html" 2> "$work/err"); code=$?
check "unreadable file exit code" 2 "$code"
check "unreadable file: the others still converted" 'a;b;' "$out"
check "unreadable file named" "1" "$(grep -c "missing.html" "$work/err")"

# A full disk and a closed pipe are failures, never success.
"$convert" "$work/t.html" > /dev/full 2> "$work/err"; code=$?
check "full output exit code" 3 "$code"
yes "$table" | head -c 5000000 > "$work/big.html"
"$convert" "$work/big.html" 2> "$work/err" | head -c 1 > /dev/null
check "closed pipe exit code" 3 "${PIPESTATUS[0]}"

check "version" "cellwright-convert $3" "$("$convert" --version)"

# A line past the engine's bound ends the run with "Out of memory", the lines
# before it written. The memory is bounded: a converter that built such a
# line whole fails instead of taking the machine, and one that missed the
# bound by a little would have room to succeed. The sanitizer's runtime
# needs more address space than such a limit allows; it is given a limit of
# its own on the memory in use.
memory_mb=$(((4 * bound >> 20) + 256))
if grep -q __asan_init "$convert"; then
    bounded() {
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=$((2 * memory_mb))" \
            "$convert" "$@"
    }
else
    bounded() { (ulimit -v $((memory_mb << 10)) && exec "$convert" "$@"); }
fi
# name | delimiter size | empty cells, or the cells as written | row start
while IFS='|' read -r name size cells start; do
    delimiter=$(head -c "$size" /dev/zero | tr '\0' '|')
    {
        printf '<tr><td>a</td></tr>%s' "$start"
        if [[ $cells == '<'* ]]; then
            printf '%s' "$cells"
        else
            yes '<td></td>' | head -n "$cells" | tr -d '\n'
        fi
        printf '</tr><tr><td>c</td></tr>'
    } > "$work/long.html"
    out=$(bounded -d "$delimiter" "$work/long.html" 2> "$work/err"); code=$?
    check "$name: exit code" 1 "$code"
    check "$name: the line before is written" "a$delimiter" "$out"
    check "$name: message" "cellwright-convert: Out of memory" "$(cat "$work/err")"
done <<EOF
delimiters just past the bound|4096|$((bound / 4096 + 1))|<tr class=data>
delimiters far past the bound, in the cell pass|131071|$((16 * bound / 131071))|<tr><td colspan=0></td>
a span just past the bound|1|<td colspan=$((bound + 1))>b</td>|<tr>
EOF

# Inputs that cannot be had, each before a good file, which is still converted.
mkdir "$work/folder"
truncate -s 1T "$work/huge.html" # sparse, and larger than any memory
while IFS='|' read -r name input expected_code reason; do
    out=$(bounded "$input" "$work/t.html" 2> "$work/err"); code=$?
    check "$name: exit code" "$expected_code" "$code"
    check "$name: the next file is converted" 'a;b;' "$out"
    check "$name: message" "cellwright-convert: cannot read '$input': $reason" "$(cat "$work/err")"
done <<EOF
a directory|$work/folder|2|Is a directory
a file too large to hold|$work/huge.html|1|Out of memory
EOF

# Pipes and character devices are read like files.
mkfifo "$work/pipe.html"
printf '%s' "$table" > "$work/pipe.html" &
check "a pipe and a character device" $'a;b;\na;b;' \
    "$("$convert" "$work/pipe.html" /dev/null "$work/t.html")"

# Usage errors have a code of their own; --help is no error.
for arguments in "--bogus" "-d" "-t -d x"; do
    # shellcheck disable=SC2086 # split into arguments on purpose
    "$convert" $arguments < /dev/null > /dev/null 2>&1; code=$?
    check "usage error exit code: $arguments" 64 "$code"
done
"$convert" --help > /dev/null; code=$?
check "help exit code" 0 "$code"
# The help and the version are output too: a full disk or a closed standard
# output fails them with 3 and says so.
for arguments in "--help" "--version"; do
    "$convert" "$arguments" > /dev/full 2> "$work/err"; code=$?
    check "$arguments to a full disk: exit code" 3 "$code"
    check "$arguments to a full disk: message" 1 "$(grep -c 'cannot write to standard output' "$work/err")"
    "$convert" "$arguments" >&- 2> /dev/null; code=$?
    check "$arguments with standard output closed: exit code" 3 "$code"
done

# "--delimiter=" is the empty delimiter; a file after it stays a file.
check "--delimiter= from standard input" 'ab' "$(printf '%s' "$table" | "$convert" --delimiter=)"
check "--delimiter= before a file" 'ab' "$("$convert" --delimiter= "$work/t.html" < /dev/null)"

finish_checks
