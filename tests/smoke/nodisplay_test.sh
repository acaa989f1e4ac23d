#!/usr/bin/env bash
# Starts the real program where no display can be reached: no DISPLAY, no
# WAYLAND_DISPLAY, no QT_QPA_PLATFORM. It must say so in one line, pointing
# to the converter, and end with 1, before Qt looks for a platform. A
# platform named on the command line is still a way to start it.
#
# Usage: nodisplay_test.sh PROGRAM
set -euo pipefail

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
export XDG_CONFIG_HOME="$work/config"

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" \
    >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 1 ]] || fail "exit code $status"
[[ ! -s "$work/out" ]] || fail "stdout: $(cat "$work/out")"
printf 'cellwright: no graphical display; use cellwright-convert to convert pages on the command line\n' \
    >"$work/expected"
cmp -s "$work/err" "$work/expected" || fail "stderr: $(cat "$work/err")"

# Empty values name nothing either.
status=0
env DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$program" >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 1 ]] && cmp -s "$work/err" "$work/expected" || fail "empty variables: exit code $status"

# With -platform the program starts and runs until it is stopped.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    timeout 3 "$program" -platform offscreen >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 124 ]] || fail "-platform offscreen: exit code $status: $(cat "$work/err")"
echo "PASS"
