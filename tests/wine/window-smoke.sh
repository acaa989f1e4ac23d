#!/usr/bin/env bash
# Runs the Windows window program under wine as a user would, on an Xvfb
# display of its own with openbox: pastes a small table through the X
# clipboard (wine shares it), clicks Convert, clicks Copy and reads the
# Windows clipboard back (CR LF), closes the confirmation, opens and closes
# Help, About and Options, Settings..., leaves through File, Exit, and checks
# the exit code and the values in the registry.
#
# Usage: window-smoke.sh WINEPREFIX PROGRAM [READER]
#   WINEPREFIX  the test's own prefix, made when missing
#   PROGRAM     cellwright.exe (a path wine understands)
#   READER      readclipboard.exe, which prints the Windows clipboard's text;
#               without it the copy is read from the X clipboard
# SMOKE_SCREENSHOT names a PNG: pictures of the main window, the help window,
# the about box and the settings dialog are kept beside it.
set -euo pipefail

prefix=$1
program=$2
reader=${3:-}
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=../smoke/xsession.bash
source "$here/../smoke/xsession.bash"

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_PLUGIN_PATH WINEPATH

start_xvfb 1280x1024x24
start_openbox

# A prefix of the test's own; its server ends with the test. A Windows
# machine has its own sans serif fonts, a new prefix has none that Qt finds:
# Liberation Sans stands in.
mkdir -p "$prefix"
# Ends the prefix's server and waits until it is gone, its registry saved: a
# program started meanwhile would meet a server still going down.
stop_wineserver() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}
stop_wineserver
if [[ ! -e "$prefix/.cellwright-smoke-ready" ]]; then
    wineboot --init >"$work/wineboot.log" 2>&1 || fail "wineboot: $(cat "$work/wineboot.log")"
    wineserver --wait
    touch "$prefix/.cellwright-smoke-ready"
fi
fonts="$prefix/drive_c/windows/Fonts"
mkdir -p "$fonts"
cp -n /usr/share/fonts/truetype/liberation2/LiberationSans-*.ttf "$fonts/" 2>/dev/null || true
# Menus and message boxes take the system's fonts, Tahoma in a new prefix,
# which wine does not have here.
for font in Tahoma "MS Shell Dlg" "MS Shell Dlg 2"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ \
        /d "Liberation Sans" /f >/dev/null 2>&1
done
key='HKLM\SOFTWARE\Vardholm\Cellwright'
wine reg delete "$key" /f >/dev/null 2>&1 || true
end_wine() {
    stop_wineserver
    end_session
}
trap end_wine EXIT

wine "$program" >"$work/program.log" 2>&1 &
program_pid=$!
started+=("$program_pid")
program_running() {
    kill -0 "$program_pid" 2>/dev/null
}
window=""
# Wine starts its own services first, in a new prefix for many seconds.
wait_for 90 find_main_window ||
    fail "the window did not appear on $DISPLAY: $(cat "$work/program.log")"
sleep 1
find_main_window
xdotool windowfocus --sync "$window"
# Where the client area is on the screen. (xdotool's figure is off by the
# window manager's frame for wine's windows.)
X=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
Y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
WIDTH=$(xwininfo -id "$window" | awk '/Width:/ {print $2}')
HEIGHT=$(xwininfo -id "$window" | awk '/Height:/ {print $2}')
shot() {
    [[ -n "${SMOKE_SCREENSHOT:-}" ]] || return 0
    import -display "$DISPLAY" -window root "${SMOKE_SCREENSHOT%.png}$1.png"
}

# The table on the X clipboard; the focus is in the input area at start.
# xclip serves it in the foreground (-quiet) until Copy takes the clipboard.
printf '<table>\n<tr><td>Name</td><td>Age</td></tr>\n<tr><td>Ann</td><td>34</td></tr>\n</table>\n' \
    >"$work/table.html"
xclip -quiet -selection clipboard -i "$work/table.html" >/dev/null 2>&1 &
started+=($!)
wait_for 10 xclip -o -selection clipboard || fail "xclip does not hold the table"
xdotool key ctrl+v
sleep 1

# Convert sits 8 pixels from the client area's right edge and 4 from its
# bottom; Copy 8 pixels from its left edge: 75 x 25 pixels each.
xdotool mousemove $((X + WIDTH - 8 - 37)) $((Y + HEIGHT - 4 - 12)) click 1
sleep 1
shot ""

xdotool mousemove $((X + 8 + 37)) $((Y + HEIGHT - 4 - 12)) click 1
wait_for 20 has_other_window || fail "Copy showed no confirmation: $(cat "$work/program.log")"
if [[ -n "$reader" ]]; then
    wine "$reader" >"$work/copied.txt" 2>"$work/reader.log" ||
        fail "nothing on the Windows clipboard: $(cat "$work/reader.log")"
    printf 'Name;Age;\r\nAnn;34;\r\n' >"$work/expected-copy.txt"
else
    xclip -o -selection clipboard | tr -d '\r' >"$work/copied.txt" ||
        fail "nothing on the clipboard"
    printf 'Name;Age;\nAnn;34;\n' >"$work/expected-copy.txt"
fi
cmp -s "$work/copied.txt" "$work/expected-copy.txt" ||
    fail "copied: $(od -c "$work/copied.txt" | head -n 5)"
close_message_box
program_running || fail "the program ended after Copy"

# Usage: open_and_close MENU_KEY ITEM_KEY TITLE_PATTERN CLOSE_KEY WHAT
open_and_close() {
    local menu_key=$1 item_key=$2 title=$3 close_key=$4 what=$5
    xdotool windowfocus --sync "$window"
    xdotool key "$menu_key"
    sleep 0.5
    xdotool key "$item_key"
    wait_for 20 is_open "$title" || fail "$what did not open"
    sleep 1
    shot "-$item_key"
    xdotool windowfocus --sync "$(visible_window "$title")"
    xdotool key "$close_key"
    wait_for 10 is_closed "$title" || fail "$what did not close"
    program_running || fail "the program ended after $what"
}
open_and_close alt+h h '^Cellwright Help$' Escape "Help, Help"
open_and_close alt+h a '^About$' Return "Help, About"
open_and_close alt+o s '^Settings$' Return "Options, Settings..."
xdotool windowfocus --sync "$window"

xdotool key alt+f
sleep 0.5
xdotool key x
wait_for 30 bash -c "! kill -0 $program_pid" || fail "the program did not end after File, Exit"
status=0
wait "$program_pid" || status=$?
((status == 0)) || fail "exit code $status: $(cat "$work/program.log")"

wine reg query "$key" >"$work/registry.txt" 2>&1 || fail "no key $key: $(cat "$work/registry.txt")"
tr -d '\r' <"$work/registry.txt" >"$work/registry-lf.txt"
grep -Eq 'Delimiter[[:space:]]+REG_SZ[[:space:]]+;$' "$work/registry-lf.txt" ||
    fail "registry: $(cat "$work/registry-lf.txt")"
grep -Eq 'DisCopyConf[[:space:]]+REG_DWORD[[:space:]]+0x0$' "$work/registry-lf.txt" ||
    fail "registry: $(cat "$work/registry-lf.txt")"
echo "PASS"
