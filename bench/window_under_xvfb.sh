#!/usr/bin/env bash
# The real program under Xvfb with a window manager, driven by xdotool as a
# user drives it, on generated pages: how long until the window answers
# again after a paste, a key, Convert, Copy, and how much of a core it takes
# while left alone. Run by hand after building the default preset:
#
#     bench/window_under_xvfb.sh [build/default]
#
# "Answers again" is measured with a probe that only the window can answer,
# and only once everything before it is done: the window owns the X primary
# selection (a word double-clicked at the start), and xclip asks it for that.
# The probe's own time on an idle window is subtracted; xdotool and xclip
# take some tens of milliseconds themselves, so small figures are rough.
# While a paste fetches the clipboard the window answers such requests on
# the way, so a paste is measured until the program's CPU time stops
# growing (checked every 50 ms, the last 100 ms subtracted).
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
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset >/dev/null 2>&1 &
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
    timeout 300 xclip -o -selection primary >/dev/null
}
offer() { xclip -selection clipboard -i <"$1"; }
wait_idle() {
    local before now_ticks=-1 quiet=0
    while (( quiet < 2 )); do
        before=$now_ticks
        sleep 0.05
        now_ticks=$(cpu_ticks)
        if [[ $now_ticks == "$before" ]]; then quiet=$((quiet + 1)); else quiet=0; fi
    done
}

xdotool key --delay 0 w o r d
xdotool mousemove --window "$window" 30 112 click --repeat 2 1 # a double click on it
sleep 0.5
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
    click_at 248 92 # into the input area
    xdotool key ctrl+a
    offer "$1"
    wait_idle
    local start end
    start=$(now)
    xdotool key ctrl+v
    wait_idle
    end=$(now)
    printf '%-44s %6d ms\n' "$2" "$(( (end - start) / 1000000 - 100 ))"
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
