#!/usr/bin/env bash
# Runs the real program under Xvfb as a user would: types a small table into
# the input area, clicks Convert, reads the output back through the clipboard,
# copies it with the Copy button and reads that back from another program,
# opens and closes Help, About and the settings dialog through the menus,
# leaves through File, Exit, and checks the exit code and the saved settings.
#
# Usage: smoke_test.sh PROGRAM
# SMOKE_SCREENSHOT names a PNG to keep a picture of the window.
set -euo pipefail

program=$1
# shellcheck source=xsession.bash
source "$(dirname "${BASH_SOURCE[0]}")/xsession.bash"

program_running() {
    kill -0 "$program_pid" 2>/dev/null
}

start_xvfb 1280x1024x24
start_program "$program" # sets window, X, Y, WIDTH, HEIGHT

# The focus is in the input area at start. The line breaks vanish in the
# conversion.
for line in '<table>' '<tr><td>Name</td><td>Age</td></tr>' '<tr><td>Ann</td><td>34</td></tr>'; do
    xdotool type --delay 5 "$line"
    xdotool key Return
done
xdotool type --delay 5 '</table>'

# Convert sits 8 pixels from the client area's right edge and 4 from its
# bottom: 75 x 25 pixels.
xdotool mousemove $((X + WIDTH - 8 - 37)) $((Y + HEIGHT - 4 - 12)) click 1
sleep 0.5
[[ -n "${SMOKE_SCREENSHOT:-}" ]] && import -display "$DISPLAY" -window root "$SMOKE_SCREENSHOT"

# The output area: select all of it and copy it to the clipboard.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 80)) click 1
xdotool key ctrl+a ctrl+c
sleep 0.3
xclip -o -selection clipboard >"$work/output.txt" || fail "nothing on the clipboard"
printf 'Name;Age;\nAnn;34;\n' >"$work/expected.txt"
cmp -s "$work/output.txt" "$work/expected.txt" ||
    fail "output: $(od -c "$work/output.txt" | head -n 5)"

# Copy: every row followed by CR LF on the CLIPBOARD selection, which another
# program reads while Cellwright runs; then the confirmation, closed with
# Enter. Copy sits 8 pixels from the client area's left edge.
xdotool windowfocus --sync "$window"
xdotool mousemove $((X + 8 + 37)) $((Y + HEIGHT - 4 - 12)) click 1
wait_for 10 has_other_window || fail "Copy showed no confirmation"
xclip -o -selection clipboard >"$work/copied.txt" || fail "Copy put nothing on the clipboard"
printf 'Name;Age;\r\nAnn;34;\r\n' >"$work/expected-copy.txt"
cmp -s "$work/copied.txt" "$work/expected-copy.txt" ||
    fail "copied: $(od -c "$work/copied.txt" | head -n 5)"
close_message_box
program_running || fail "the program ended after Copy"

# Help, About and Options, Settings... once each through the real menus,
# each closed again from the keyboard: Esc puts the help window away, Enter
# presses the default OK button of the about box and of the settings dialog
# (which keeps the semicolon checked at its filling).
# Usage: open_and_close MENU_KEY ITEM_KEY TITLE_PATTERN CLOSE_KEY MIN_WIDTH WHAT
open_and_close() {
    local menu_key=$1 item_key=$2 title=$3 close_key=$4 min_width=$5 what=$6
    xdotool windowfocus --sync "$window"
    xdotool key "$menu_key"
    sleep 0.3
    xdotool key "$item_key"
    wait_for 10 is_open "$title" || fail "$what did not open"
    local opened
    opened=$(visible_window "$title")
    local WIDTH HEIGHT X Y SCREEN
    eval "$(xdotool getwindowgeometry --shell "$opened")"
    ((WIDTH >= min_width)) || fail "$what opened a window of only $WIDTH pixels"
    [[ -n "${SMOKE_SCREENSHOT:-}" ]] &&
        import -display "$DISPLAY" -window root "${SMOKE_SCREENSHOT%.png}-$item_key.png"
    xdotool windowfocus --sync "$opened"
    xdotool key "$close_key"
    wait_for 10 is_closed "$title" || fail "$what did not close"
    program_running || fail "the program ended after $what"
}
# The help window is wide; the viewer's box for a missing document, which
# bears the same caption, is not.
open_and_close alt+h h '^Cellwright Help$' Escape 600 "Help, Help"
open_and_close alt+h a '^About$' Return 200 "Help, About"
open_and_close alt+o s '^Settings$' Return 200 "Options, Settings..."
xdotool windowfocus --sync "$window"

leave_through_file_exit "$program_pid"

settings="$XDG_CONFIG_HOME/Vardholm/Cellwright.reg"
[[ -f "$settings" ]] || fail "no settings file"
grep -q '^"Delimiter"=";"' "$settings" || fail "settings: $(cat "$settings")"
grep -q '^"DisCopyConf"=dword:00000000' "$settings" || fail "settings: $(cat "$settings")"
echo "PASS"
