#!/usr/bin/env bash
# The command-line converter as a user runs it: output, options, exit codes.
# Usage: converter_test.sh CONVERTER DATA_DIR
set -u
convert=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

check() { # name, expected, actual
    if [[ "$2" == "$3" ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAILED: %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
    fi
}

for page in "$data"/*.html; do
    "$convert" "$page" > "$work/out.txt"
    check "lines of $(basename "$page")" "$(od -An -tx1 "${page%.html}.txt")" "$(od -An -tx1 "$work/out.txt")"
done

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

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
