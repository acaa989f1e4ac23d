#!/usr/bin/env bash
# Runs the real program under Xvfb with a real X clipboard that holds a table
# copied from a browser: its HTML (text/html) and its visible text (plain
# text, no markup), served at once by a helper as a browser serves them.
# Ctrl+V in the input area must bring the HTML, and Convert its rows; the
# same with the HTML in UTF-16, as older browsers placed it.
#
# Usage: paste_test.sh PROGRAM CLIPBOARD_OWNER FIXTURE_DIR
set -euo pipefail

program=$1
owner=$2
fixtures=$3
# shellcheck source=xsession.bash
source "$(dirname "${BASH_SOURCE[0]}")/xsession.bash"

start_xvfb 1280x1024x24
start_program "$program" # sets window, X, Y, WIDTH, HEIGHT

clipboard_offers_html() {
    xclip -o -selection clipboard -t TARGETS | grep -qx 'text/html'
}

# Usage: paste_from_browser WHAT [--utf16]
paste_from_browser() {
    local what=$1
    shift
    "$owner" "$fixtures/firefox-table.html" "$fixtures/firefox-table.txt" "$@" \
        >"$work/owner.out" 2>"$work/owner.log" &
    helper_pid=$!
    started+=("$helper_pid")
    wait_for 20 grep -qx ready "$work/owner.out" || fail "$what: the helper took no clipboard"
    wait_for 10 clipboard_offers_html || fail "$what: the clipboard offers no HTML"

    # Clear, then Ctrl+V in the input area, which has the focus.
    xdotool windowfocus --sync "$window"
    xdotool mousemove $((X + 8 + 80 + 37)) $((Y + HEIGHT - 4 - 12)) click 1
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 80)) click 1
    xdotool key ctrl+v
    sleep 0.5

    # The input area's text, read back through a copy of it.
    xdotool key ctrl+a ctrl+c
    sleep 0.3
    xclip -o -selection clipboard >"$work/input.txt" || fail "$what: nothing copied"
    cmp -s "$work/input.txt" "$fixtures/firefox-table.html" ||
        fail "$what: the input area holds $(head -c 200 "$work/input.txt")"

    # Convert, then the output area's text.
    xdotool mousemove $((X + WIDTH - 8 - 37)) $((Y + HEIGHT - 4 - 12)) click 1
    sleep 0.5
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 80)) click 1
    xdotool key ctrl+a ctrl+c
    sleep 0.3
    xclip -o -selection clipboard >"$work/output.txt" || fail "$what: no output copied"
    printf 'Name;Age;\nAnn;34;\n' >"$work/expected.txt"
    cmp -s "$work/output.txt" "$work/expected.txt" ||
        fail "$what: output $(od -c "$work/output.txt" | head -n 5)"

    kill "$helper_pid"
    wait "$helper_pid" 2>/dev/null || true
    helper_pid=""
    kill -0 "$program_pid" 2>/dev/null || fail "$what: the program ended"
}

paste_from_browser "UTF-8 HTML"
paste_from_browser "UTF-16 HTML" --utf16
echo "PASS"
