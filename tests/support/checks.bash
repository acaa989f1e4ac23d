# The comparisons of the shell tests; source it. Sets $work, a temporary
# folder removed at exit. Each check compares an expected text with the
# actual one; end the script with finish_checks, which prints the summary
# line that CTest's log shows and fails when any check did.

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

finish_checks() {
    echo "$passed passed, $failed failed"
    [[ $failed -eq 0 ]]
}
