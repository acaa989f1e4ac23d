#!/usr/bin/env bash
# The real program under Xvfb with a window manager, driven by xdotool as a
# user drives it, on generated pages: how long until the window answers
# again after a paste, a key, Convert, Copy, and how much of a core it takes
# while left alone. Run by hand after building the default preset:
#
#     bench/window_under_xvfb.sh [build/default]
#
# "Answers again" is measured with a probe the window can only handle once
# everything before it is done: it selects one character of the input area
# and copies it, and xclip then asks the window for the clipboard. The
# probe's own time on an empty window is subtracted. xdotool and xclip take
# some tens of milliseconds themselves, so small figures are rough.
set -euo pipefail

build=$(cd "${1:-build/default}" && pwd)
program="$build/app/cellwright"
makepage="$build/bench/makepage"
for tool in Xvfb openbox xdotool xclip; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -u "$displayfd" display
export DISPLAY=":$display"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# Copy without its confirmation box, which would wait for a click.
mkdir -p "$work/config/Vardholm"
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright]\n"Delimiter"=";"\n"DisCopyConf"=dword:00000001\n' \
    >"$work/config/Vardholm/Cellwright.reg"
XDG_CONFIG_HOME="$work/config" "$program" >/dev/null 2>&1 &
app=$!
pids+=($app)
window=$(xdotool search --sync --onlyvisible --name '^Cellwright$' | head -n 1)
xdotool windowactivate --sync "$window"
sleep 0.5

now() { date +%s%N; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
milliseconds() { echo $(( ($2 - $1) / 1000000 )); }

# Clicks at a place of the client area as the design has it (the menu bar
# above it is about 20 pixels high).
click_at() { # x y
    xdotool mousemove --window "$window" "$1" "$(( $2 + 20 ))" click 1
}
probe() {
    click_at 248 92 # the input area
    xdotool key --delay 0 ctrl+Home shift+Right ctrl+c
    # Until the window owns the clipboard with that one character: xclip
    # waits while the window is busy.
    local copied=""
    until [[ ${#copied} -eq 1 ]]; do
        copied=$(timeout 300 xclip -o -selection clipboard 2>/dev/null | head -c 2) || true
    done
}
offer() { xclip -selection clipboard -i <"$1"; }

printf 'x' | xclip -selection clipboard -i
xdotool key ctrl+v
probe
start=$(now); probe; base=$(( $(now) - start ))
echo "probe alone: $(milliseconds 0 "$base") ms (subtracted below)"

measure() { # label command...
    local start end
    start=$(now)
    "${@:2}"
    probe
    end=$(now)
    printf '%-44s %6d ms\n' "$1" "$(( (end - start - base) / 1000000 ))"
}

paste_page() {
    xdotool key ctrl+a
    offer "$1"
    measure "$2" xdotool key ctrl+v
}

"$makepage" MinifiedTable 10 >"$work/one-line.html"
"$makepage" DataTable 10 >"$work/short-10.html"
"$makepage" DataTable 100 >"$work/short-100.html"

paste_page "$work/one-line.html" "10 MB on one line: paste"
xdotool key ctrl+End
for key in x ctrl+Home ctrl+End Next; do
    measure "10 MB on one line: key $key" xdotool key "$key"
done
before=$(cpu_ticks)
sleep 10
echo "10 MB on one line: idle 10 s, CPU $(( ($(cpu_ticks) - before) * 10 / $(getconf CLK_TCK) )) % of a core"

paste_page "$work/short-10.html" "10 MB of short lines: paste"
measure "10 MB of short lines: Convert" click_at 451 452
paste_page "$work/short-100.html" "100 MB of short lines: paste"
measure "100 MB of short lines: Convert" click_at 451 452
measure "100 MB of short lines: Copy" click_at 45 452
echo "peak memory: $(awk '/VmHWM/ {print int($2 / 1024)}' "/proc/$app/status") MB"
