# Shared by the tests that run the real program under Xvfb: sourced, not run.
# Sets $work (a temporary folder removed at exit), stops the processes named
# in $xvfb_pid, $program_pid and $helper_pid at exit, and offers fail,
# wait_for, start_xvfb and start_program_in_xvfb.

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
helper_pid=""

cleanup() {
    [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true
    [[ -n "$helper_pid" ]] && kill "$helper_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}

start_xvfb() {
    # Xvfb picks a free display itself and claims it before it says which:
    # runs side by side never share one.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$work/display")"
    wait_for 10 xdotool getdisplaygeometry || fail "Xvfb does not answer on $DISPLAY"
}

# Starts Xvfb and the program in it, as a user's session would, and waits
# for its main window: sets $program_pid, $window and the window's X, Y,
# WIDTH and HEIGHT. The settings go to $work.
start_program_in_xvfb() {
    start_xvfb
    export XDG_CONFIG_HOME="$work/config"
    export QT_QPA_PLATFORM=xcb
    unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

    "$1" >"$work/program.log" 2>&1 &
    program_pid=$!
    wait_for 30 find_main_window || fail "the window did not appear"
    find_main_window
    sleep 0.5
    xdotool windowfocus --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

window=""
find_main_window() {
    window=$(xdotool search --onlyvisible --name '^Cellwright$' | head -n 1)
    [[ -n "$window" ]]
}
