#!/usr/bin/env bash
# Runs the real program under Xvfb at 96 dpi with a window manager (openbox),
# as a user at a desktop sees it, and checks what only a desktop shows: every
# window and box within the screen, frame included; a message box as wide as
# its caption needs and, with the Tab delimiter and a span of 1000, no larger
# than the screen; Alt+S in a span message skipping the rest; Enter on a
# focused button; Esc leaving the about box open
# and giving the keyboard back after a menu that the mouse opened; the help
# window centred over the main window. The packages it needs come with
# cmake/install-dependencies.sh.
#
# Usage: desktop_test.sh PROGRAM
# DESKTOP_SCREENSHOTS names a folder to keep pictures in: of the three windows
# (main-window.png, settings-dialog.png, about-box.png), of the help window and
# of the message boxes (copy-confirmation.png, span-message.png,
# span-message-two-buttons.png).
set -euo pipefail

program=$1
# shellcheck source=xsession.bash
source "$(dirname "${BASH_SOURCE[0]}")/xsession.bash"

for tool in Xvfb openbox xdotool xprop xwininfo xclip import convert; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run cmake/install-dependencies.sh"
done

# A screen of 1024 x 768, where the help window and a long message would not
# fit whole.
start_xvfb 1024x768x24 -dpi 96
screen_width=1024
screen_height=768
start_openbox

export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
started+=("$program_pid")

# The visible window whose title matches $1 (an extended regular
# expression), other than those given after it.
visible_window() {
    local title=$1
    shift
    local found
    for found in $(xdotool search --onlyvisible --name "$title"); do
        [[ " $* " == *" $found "* ]] || {
            echo "$found"
            return 0
        }
    done
    return 1
}
is_open() {
    visible_window "$@" >/dev/null
}
is_closed() {
    ! is_open "$@"
}

# Usage: frame WINDOW; sets FX FY FW FH to the window's frame (its title bar
# and borders included), and CX CY CW CH to its client area, in screen pixels.
# (xwininfo, not xdotool, which counts a reparenting window manager's frame
# twice.)
frame() {
    local info extents left right top bottom
    wait_for 5 bash -c "xprop -id $1 _NET_FRAME_EXTENTS | grep -q ' = '" ||
        fail "window $1 has no frame"
    info=$(xwininfo -id "$1")
    CX=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    CY=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    CW=$(sed -n 's/.*Width: *//p' <<<"$info")
    CH=$(sed -n 's/.*Height: *//p' <<<"$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.* = //; s/,//g')
    read -r left right top bottom <<<"$extents"
    FX=$((CX - left)) FY=$((CY - top)) FW=$((CW + left + right)) FH=$((CH + top + bottom))
}

# Usage: check_on_screen WINDOW WHAT
check_on_screen() {
    frame "$1"
    ((FX >= 0 && FY >= 0 && FX + FW <= screen_width && FY + FH <= screen_height)) ||
        fail "$2 is not within the screen: ${FW}x${FH} at $FX,$FY"
}

# Usage: keep_picture WINDOW NAME; the window with its frame, as a PNG.
keep_picture() {
    [[ -n "${DESKTOP_SCREENSHOTS:-}" ]] || return 0
    mkdir -p "$DESKTOP_SCREENSHOTS"
    frame "$1"
    sleep 0.5 # let the window finish painting
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "${FW}x${FH}+${FX}+${FY}" +repage "$DESKTOP_SCREENSHOTS/$2.png"
}

# Usage: open_from_menu MENU_KEY ITEM_KEY TITLE WHAT; opens a window through
# the menu bar, checks that it is within the screen, and sets `opened`.
main_is_active() {
    [[ "$(xdotool getactivewindow)" == "$main" ]]
}
open_from_menu() {
    # The keys go to the active window: after a dialog closes, the main
    # window takes the focus back, which on a busy machine takes a moment.
    wait_for 10 main_is_active || fail "the main window is not active before $4"
    xdotool key "$1"
    sleep 0.3
    xdotool key "$2"
    wait_for 10 is_open "$3" || fail "$4 did not open"
    opened=$(visible_window "$3")
    check_on_screen "$opened" "$4"
}

# Reads the focused text area's whole text through the clipboard.
read_focused_text() {
    xdotool key ctrl+a ctrl+c
    sleep 0.3
    xclip -o -selection clipboard
}

wait_for 30 is_open '^Cellwright$' || fail "the main window did not appear"
main=$(visible_window '^Cellwright$')
xdotool windowactivate --sync "$main"
check_on_screen "$main" "the main window"
frame "$main"
main_centre_x=$((FX + FW / 2))
main_client_x=$CX main_client_y=$CY main_client_width=$CW main_client_height=$CH

# Enter on a focused button: Shift+Tab goes from the input area to Convert.
for line in '<table>' '<tr><td>Name</td><td>Age</td></tr>' '<tr><td>Ann</td><td>34</td></tr>'; do
    xdotool type --delay 5 "$line"
    xdotool key Return
done
xdotool type --delay 5 '</table>'
xdotool key shift+Tab
sleep 0.2
xdotool key Return
sleep 0.5
keep_picture "$main" main-window
# The output area: 80 pixels above the client area's bottom.
xdotool mousemove $((main_client_x + main_client_width / 2)) \
    $((main_client_y + main_client_height - 80)) click 1
output=$(read_focused_text)
[[ "$output" == $'Name;Age;\nAnn;34;' ]] || fail "Enter on Convert gave: $output"

# Copy (8 pixels from the client area's left edge, 4 from its bottom): its
# confirmation is as wide as the window manager needs to show the caption
# "Cellwright" whole beside three buttons (180 pixels with openbox's theme).
xdotool mousemove $((main_client_x + 8 + 37)) $((main_client_y + main_client_height - 4 - 12)) click 1
wait_for 10 is_open '^Cellwright$' "$main" || fail "Copy showed no confirmation"
box=$(visible_window '^Cellwright$' "$main")
check_on_screen "$box" "the copy confirmation"
((CW >= 180)) || fail "the copy confirmation is only $CW pixels wide"
keep_picture "$box" copy-confirmation
xdotool key Return
wait_for 10 is_closed '^Cellwright$' "$main" || fail "Enter did not close the confirmation"

# A menu that the mouse opened, closed with Esc: what is typed next reaches
# the input area, not the menu bar.
xdotool mousemove $((main_client_x + 100)) $((main_client_y + 60)) click 1
xdotool key ctrl+End
frame "$main"
xdotool mousemove $((CX + 15)) $((CY - 8)) click 1 # File, in the menu bar
sleep 0.5
xdotool key Escape
sleep 0.3
xdotool type 'Z'
input=$(read_focused_text)
[[ "$input" == *'</table>Z' ]] || fail "after Esc on the File menu the input reads: ${input: -40}"

# The settings dialog: opened with the default choice, Enter on the focused
# Cancel button cancels; then the Tab delimiter chosen with the mouse and
# taken with Enter, which reaches OK, the default button.
open_from_menu alt+o s '^Settings$' "Options, Settings..."
keep_picture "$opened" settings-dialog
xdotool key Tab # from OK to Cancel
sleep 0.2
xdotool key Return
wait_for 10 is_closed '^Settings$' || fail "Enter on Cancel did not close the settings dialog"
open_from_menu alt+o s '^Settings$' "Options, Settings... (again)"
# RadioTab: at 16, 40 in the delimiter box, which stands at 4, 4.
xdotool mousemove $((CX + 4 + 16 + 6)) $((CY + 4 + 40 + 8)) click 1
sleep 0.2
xdotool key Return
wait_for 10 is_closed '^Settings$' || fail "Enter did not reach OK in the settings dialog"

# A span of 1000 with the Tab delimiter: the message box stays within the
# screen, OK included, and Enter closes it.
xdotool windowactivate --sync "$main"
xdotool mousemove $((main_client_x + 100)) $((main_client_y + 60)) click 1
xdotool key ctrl+a BackSpace
xdotool type --delay 5 '<tr><td colspan=1000>Total</td></tr>'
xdotool key shift+Tab
sleep 0.2
xdotool key Return
wait_for 10 is_open '^Cellwright$' "$main" || fail "the span of 1000 showed no message"
box=$(visible_window '^Cellwright$' "$main")
check_on_screen "$box" "the message for a span of 1000 tabs"
keep_picture "$box" span-message
xdotool key Return
wait_for 10 is_closed '^Cellwright$' "$main" || fail "Enter did not close the span message"

# Two spans: Alt+S, the access key of "Skip the Rest", closes the first
# message, no second one comes, and the output holds both rows.
xdotool windowactivate --sync "$main"
xdotool mousemove $((main_client_x + 100)) $((main_client_y + 60)) click 1
xdotool key ctrl+a BackSpace
xdotool type --delay 5 '<tr><td colspan=2>a</td></tr><tr><td colspan=3>b</td></tr>'
xdotool key shift+Tab
sleep 0.2
xdotool key Return
wait_for 10 is_open '^Cellwright$' "$main" || fail "the two spans showed no message"
box=$(visible_window '^Cellwright$' "$main")
check_on_screen "$box" "the span message with Skip the Rest"
keep_picture "$box" span-message-two-buttons
xdotool key alt+s
wait_for 10 is_closed '^Cellwright$' "$main" || fail "Alt+S did not close the span message"
sleep 1
is_open '^Cellwright$' "$main" && fail "a second span message came after Skip the Rest"
xdotool mousemove $((main_client_x + main_client_width / 2)) \
    $((main_client_y + main_client_height - 80)) click 1
output=$(read_focused_text)
[[ "$output" == $'a\t\t\nb\t\t\t' ]] || fail "after Skip the Rest the output reads: $output"

# Help, Help: centred over the main window, as far as the screen lets it, at
# a readable size; Esc puts it away.
open_from_menu alt+h h '^Cellwright Help$' "Help, Help"
((FW >= 600 && FH >= 500)) || fail "the help window is only ${FW}x${FH}"
keep_picture "$opened" help-window
help_centre_x=$((FX + FW / 2))
((help_centre_x - main_centre_x <= 4 && main_centre_x - help_centre_x <= 4)) ||
    fail "the help window is centred at x $help_centre_x, the main window at $main_centre_x"
xdotool key Escape
wait_for 10 is_closed '^Cellwright Help$' || fail "Esc did not close the help window"

# Help, About: Esc leaves it open, and so does Enter in the note; Enter on OK
# closes it.
xdotool windowactivate --sync "$main"
open_from_menu alt+h a '^About$' "Help, About"
keep_picture "$opened" about-box
xdotool key Escape
sleep 0.5
is_open '^About$' || fail "Esc closed the about box"
xdotool key Tab # from OK to the note
sleep 0.2
xdotool key Return
sleep 0.5
is_open '^About$' || fail "Enter in the note closed the about box"
xdotool key shift+Tab
sleep 0.2
xdotool key Return
wait_for 10 is_closed '^About$' || fail "Enter on OK did not close the about box"

# File, Exit; the Tab delimiter chosen above is stored.
xdotool windowactivate --sync "$main"
leave_through_file_exit "$program_pid"
grep -q $'^"Delimiter"="\t"' "$XDG_CONFIG_HOME/Vardholm/Cellwright.reg" ||
    fail "settings: $(cat "$XDG_CONFIG_HOME/Vardholm/Cellwright.reg")"
echo "PASS"
