#!/bin/sh
# Runs one Windows program of the build under wine:
#
#     run-under-wine.sh PREFIX PROGRAM [ARGUMENT...]
#     run-under-wine.sh PREFIX --qtest PROGRAM [ARGUMENT...]
#     run-under-wine.sh PREFIX --prepare
#
# The Windows build's tests run through it. PREFIX is the build's own wine
# prefix, made at the first run or by --prepare. Console programs need no
# display.
#
# Wine can end with 0 when the program never ran to its end (a DLL it could
# not load, a crash handled by wine's debugger), so a GoogleTest run counts
# only when its own summary says that it passed; so does a Qt Test run
# (--qtest).
set -eu

prefix=$1
shift

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No installer for Mono or Gecko; nothing here needs them. No menu entries or
# file associations written into the desktop of the machine running the tests.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# Tests start in parallel; the first one makes the prefix, the others wait.
# Qt programs of the tests draw offscreen, as on Linux, with Liberation Sans
# as the one font (the offscreen platform reads font files from a folder, Qt
# ships none, and a sans serif must stand for every family asked for). Wine
# keeps every QT_ variable of the Unix environment from Windows programs, so
# the prefix's own environment (HKCU\Environment) carries them.
mkdir -p "$prefix"
export CELLWRIGHT_FONT_FOLDER="Z:$(printf '%s' "$prefix/fonts" | tr / '\\')"
flock "$prefix/.lock" sh -c '
    [ -e "$WINEPREFIX/.cellwright-ready" ] && exit 0
    wineboot --init >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/fonts"
    cp /usr/share/fonts/truetype/liberation2/LiberationSans-*.ttf "$WINEPREFIX/fonts/"
    wine reg add "HKCU\\Environment" /v QT_QPA_PLATFORM /t REG_SZ /d offscreen /f >/dev/null 2>&1
    wine reg add "HKCU\\Environment" /v QT_QPA_FONTDIR /t REG_SZ \
        /d "$CELLWRIGHT_FONT_FOLDER" /f >/dev/null 2>&1
    wineserver --wait
    touch "$WINEPREFIX/.cellwright-ready"'

# A server that outlives each program by half a minute, as wine takes
# seconds to start from cold: longer than CTest gives a test executable to
# list its tests. It refuses to start when one is running already.
wineserver --persistent=30 </dev/null >/dev/null 2>&1 || true

if [ "$1" = --prepare ]; then
    # Brings wine up, so that the programs that follow start at once.
    wine cmd /c exit </dev/null >/dev/null 2>&1
    exit 0
fi

summary='^\[  PASSED  \]'
failure='^\[  FAILED  \]'
is_test_run=false
report=""
if [ "$1" = --qtest ]; then
    shift
    summary='^Totals: [0-9]* passed, 0 failed'
    failure='^FAIL!'
    is_test_run=true
    # Qt Test's log does not reach a Unix stream under wine: it goes to a
    # file (named through the Z: drive, which is /), read back below.
    report=$(mktemp)
    program=$1
    shift
    set -- "$program" -o "Z:$(printf '%s' "$report" | tr / '\\'),txt" "$@"
fi
for argument in "$@"; do
    case "$argument" in
    --gtest_list_tests) is_test_run=false; break ;;
    --gtest_*) is_test_run=true ;;
    esac
done

if [ "$is_test_run" = false ]; then
    exec wine "$@"
fi

output=$(mktemp)
trap 'rm -f "$output" ${report:+"$report"}' EXIT
status=0
wine "$@" >"$output" 2>&1 || status=$?
[ -z "$report" ] || cat "$report" >>"$output"
cat "$output"
if [ "$status" -ne 0 ]; then
    exit "$status"
fi
if ! grep -q "$summary" "$output" || grep -q "$failure" "$output"; then
    echo "run-under-wine: wine ended with 0, but the test run did not report success" >&2
    exit 1
fi
