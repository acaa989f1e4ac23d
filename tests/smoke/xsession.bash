# Shared by the scripts that run the real program under Xvfb; source it.
# It gives the script a temporary folder, `work`, and when the script ends
# removes it and ends every process listed in `started` (the X server too).

work=$(mktemp -d)
started=()
end_session() {
    local pid
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    # Gone, not only told to go: the next test's X server must not meet this
    # one still holding its display.
    for pid in "${started[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap end_session EXIT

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

# Finds the program's main window: sets window.
find_main_window() {
    window=$(xdotool search --onlyvisible --name '^Cellwright$' | head -n 1)
    [[ -n "$window" ]]
}

# The first visible window whose title matches the pattern $1; whether one is
# open or closed.
visible_window() {
    xdotool search --onlyvisible --name "$1" | head -n 1
}
is_open() {
    [[ -n "$(visible_window "$1")" ]]
}
is_closed() {
    ! is_open "$1"
}

# A window titled Cellwright other than the main window ($window): one of
# the program's message boxes.
other_window() {
    xdotool search --onlyvisible --name '^Cellwright$' | grep -vx "$window" | head -n 1
}
has_other_window() {
    [[ -n "$(other_window)" ]]
}

# Closes that message box with Enter and waits until it is gone.
close_message_box() {
    xdotool windowfocus --sync "$(other_window)"
    xdotool key Return
    wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Cellwright$' | grep -vxq '$window'" ||
        fail "the message box did not close"
}

# Usage: start_xvfb SCREEN [XVFB_ARGUMENT...], SCREEN as WIDTHxHEIGHTxDEPTH.
# Sets DISPLAY.
start_xvfb() {
    local screen=$1
    shift
    # Xvfb picks a free display itself and claims it before it says which:
    # runs side by side never share one.
    # -noreset: by default the server starts afresh whenever its last client
    # leaves, and a client that connects just then (the window manager after
    # the check below, or the program) finds no display.
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "$@" 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    started+=($!)
    wait_for 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$work/display")"
    wait_for 10 xdotool getdisplaygeometry || fail "Xvfb does not answer on $DISPLAY"
}

# Starts the program on the X server of start_xvfb, as a user's session
# would, and waits for its main window: sets program_pid, window and the
# window's X, Y, WIDTH and HEIGHT. The settings go to $work.
start_program() {
    export XDG_CONFIG_HOME="$work/config"
    export QT_QPA_PLATFORM=xcb
    unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
    "$1" >"$work/program.log" 2>&1 &
    program_pid=$!
    started+=("$program_pid")
    window=""
    wait_for 30 find_main_window ||
        fail "the window did not appear on $DISPLAY: $(cat "$work/program.log")"
    find_main_window
    sleep 0.5
    xdotool windowfocus --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

# Starts openbox on the X server of start_xvfb and waits until it manages
# the screen.
start_openbox() {
    openbox >"$work/openbox.log" 2>&1 &
    started+=($!)
    wait_for 10 bash -c "xprop -root -notype _NET_SUPPORTING_WM_CHECK | grep -q '#'" ||
        fail "openbox did not take the screen $DISPLAY: $(cat "$work/openbox.log")"
}

# Leaves the program through File, Exit (its main window having the focus)
# and checks that it ends with exit code 0. Takes its process id.
leave_through_file_exit() {
    local program_pid=$1 status=0
    xdotool key alt+f
    sleep 0.3
    xdotool key x
    wait_for 20 bash -c "! kill -0 $program_pid" || fail "the program did not end after File, Exit"
    wait "$program_pid" || status=$?
    ((status == 0)) || fail "exit code $status"
}
