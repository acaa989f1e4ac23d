# Shared by the scripts that run the real program under Xvfb; source it.
# The caller sets `work` to a temporary folder and kills "$xvfb_pid" (and
# whatever else it started) when it ends.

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

# Usage: start_xvfb SCREEN [XVFB_ARGUMENT...], SCREEN as WIDTHxHEIGHTxDEPTH.
# Sets DISPLAY and xvfb_pid.
start_xvfb() {
    local screen=$1
    shift
    # Xvfb picks a free display itself and claims it before it says which:
    # runs side by side never share one.
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$work/display")"
    wait_for 10 xdotool getdisplaygeometry || fail "Xvfb does not answer on $DISPLAY"
}
