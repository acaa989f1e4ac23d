#!/usr/bin/env bash
# The text areas of the real program under Xvfb with a window manager, as
# users of screen readers, of the primary selection and of drags to other
# programs meet them: a screen reader reads both areas over AT-SPI (their
# names, roles, text and caret), what the keyboard selects is the primary
# selection at once, and a selection dragged to another program arrives
# there whole, stays on a copy and leaves the input area on a move, which
# one Undo takes back.
#
# Usage: textareas_test.sh PROGRAM DROP_RECEIVER
set -euo pipefail

program=$1
drop_receiver=$2
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=../support/checks.bash
source "$here/../support/checks.bash"
# After the checks: its own folder and exit trap, which ends the X server.
# shellcheck source=xsession.bash
source "$here/xsession.bash"
# Debian's Python, which has the AT-SPI bindings.
python=/usr/bin/python3

for tool in Xvfb openbox xdotool xclip dbus-launch "$python"; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run cmake/install-dependencies.sh"
done
$python -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is missing: run cmake/install-dependencies.sh"

start_xvfb 1024x768x24 -dpi 96
start_openbox
# A session bus of its own, on which the accessibility bus starts when the
# program asks for it; Qt then offers its widgets there, as it does where a
# screen reader runs.
eval "$(dbus-launch --sh-syntax)"
started+=("$DBUS_SESSION_BUS_PID")
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_program "$program"

read_areas() { $python "$here/readtextareas.py" list; }
area_line() { read_areas | grep "^$1|" || true; }
input_text() { area_line 'HTML Input' | cut -d'|' -f5-; }

# Typing into the input area, read back as a screen reader reads it.
xdotool mousemove --window "$window" 150 100 click 1
xdotool type --delay 20 'alpha beta'
wait_for 10 bash -c "$python '$here/readtextareas.py' list | grep -q '|alpha beta\$'" ||
    fail "a screen reader does not read the typed text: $(read_areas)"
check "the input area as a screen reader reads it" \
    "HTML Input|text|editable|10|alpha beta" "$(area_line 'HTML Input')"
check "the output area as a screen reader reads it" \
    "Table Output|text|read-only|0|" "$(area_line 'Table Output')"

# Shift+Home selects: that is the primary selection at once.
xdotool key shift+Home
sleep 0.3
check "the keyboard's selection is the primary selection" "alpha beta" \
    "$(xclip -o -selection primary 2>/dev/null || true)"

# Drags the input area's selection (all of it) to the receiver's window.
drag_selection_to_receiver() {
    local mode=$1
    "$drop_receiver" "$mode" >"$work/receiver.log" 2>&1 &
    started+=($!)
    wait_for 10 grep -q ready "$work/receiver.log" || fail "the drop receiver did not start"
    local receiver
    wait_for 10 bash -c "xdotool search --onlyvisible --name '^Drop here\$'" ||
        fail "the drop receiver's window did not show"
    receiver=$(xdotool search --onlyvisible --name '^Drop here$' | head -n 1)
    xdotool windowmove --sync "$receiver" 650 100
    xdotool windowfocus --sync "$window"
    xdotool key ctrl+a
    sleep 0.3
    local from
    from=$($python "$here/readtextareas.py" place 'HTML Input' 2)
    # shellcheck disable=SC2086
    xdotool mousemove $from mousedown 1
    local step
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove_relative 10 0
        sleep 0.05
    done
    xdotool mousemove --window "$receiver" 150 100
    sleep 0.3
    xdotool mousemove --window "$receiver" 160 110
    sleep 0.3
    xdotool mouseup 1
    wait_for 10 grep -q '^dropped:' "$work/receiver.log" || fail "nothing was dropped ($mode)"
    dropped=$(grep '^dropped:' "$work/receiver.log" | head -n 1 | cut -d: -f2-)
    kill "${started[-1]}" 2>/dev/null || true
}

drag_selection_to_receiver copy
check "a copy dragged out arrives whole" "alpha beta" "$dropped"
sleep 0.5
check "a copy dragged out stays in the input area" "alpha beta" "$(input_text)"

drag_selection_to_receiver move
check "a move dragged out arrives whole" "alpha beta" "$dropped"
wait_for 10 bash -c "[[ -z \"\$($python '$here/readtextareas.py' list | grep '^HTML Input|' | cut -d'|' -f5-)\" ]]" || true
check "a move dragged out leaves the input area" "" "$(input_text)"
xdotool windowfocus --sync "$window"
xdotool key ctrl+z
sleep 0.5
check "one Undo brings the moved text back" "alpha beta" "$(input_text)"

finish_checks
