#!/usr/bin/env bash
# How long the real program's main thread keeps a window-manager ping waiting
# while the window is driven as a user would, on a virtual 2560×1440 display
# with a window manager: ui-probe (../shared/tools/ui-probe.c next to this
# repository, or UI_PROBE_SOURCE) pings the maximised window every ~3 ms.
#
# Usage: bench/shell/probe-drive.sh HOME DRIVE [PROGRAM]
#   HOME     a home filled by `bench_startup --prepare HOME` (its data and
#            config folders are used as XDG_DATA_HOME and XDG_CONFIG_HOME)
#   DRIVE    wheel   900 wheel notches down the slot list, then 900 up
#            up      ↑ ×100 then → ×60 (40 ms apart)
#            down    ↓ ×100 then → ×60
#            idle    nothing (SECONDS=65 covers two capture passes; the
#                    front window is Velmora's own, which is never captured)
#            capture another app's window (xlogo, 900×600) in front while
#                    two capture passes record it into the open day
#   PROGRAM  build/velmora unless given (bare_scroll_area gives the floor of a
#            plain Qt scroll area on the same display)
# Prints ui-probe's figures (each delay over 16 ms with its time), the
# program's peak resident memory and the load average. PROBE_DISPLAY (e.g.
# :203) picks the display number. Run it with TZ set to an afternoon zone
# (e.g. Etc/GMT+10) so that "today" holds a full day of the prepared month.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
home="${1:?home}"; drive="${2:?drive}"; program="${3:-$here/build/velmora}"
for tool in Xvfb openbox xdotool xlogo dbus-run-session cc; do
  command -v "$tool" >/dev/null || { echo "probe-drive: $tool is missing" >&2; exit 2; }
done
source="${UI_PROBE_SOURCE:-$here/../shared/tools/ui-probe.c}"
probe="$(mktemp -d)/ui-probe"
cc -O2 -o "$probe" "$source" -lX11

display="${PROBE_DISPLAY:-:$((70 + RANDOM % 20))}"
Xvfb "$display" -screen 0 2560x1440x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
cleanup() { kill "${front:-}" "${app:-}" "${wm:-}" "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
sleep 1
export DISPLAY="$display" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
openbox >/dev/null 2>&1 & wm=$!
sleep 1
dbus-run-session -- "$program" >/dev/null 2>&1 & app=$!
for _ in $(seq 1 100); do
  xdotool search --name '^Velmora$' >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 2
for window in $(xdotool search --name '^Velmora$'); do
  xdotool windowmove "$window" 0 0 windowsize "$window" 2560 1440 2>/dev/null || true
done
# Start-up work (the first listing of the stills folder) settles first.
sleep 25

case "$drive" in
  wheel) seconds=40 ;;
  up|down) seconds=30 ;;
  idle|capture) seconds="${SECONDS_IDLE:-65}" ;;
  *) echo "probe-drive: unknown drive $drive" >&2; exit 2 ;;
esac
if [ "$drive" = capture ]; then
  xlogo -geometry 900x600+1560+120 & front=$!
  for _ in $(seq 1 50); do
    xdotool search --classname '^xlogo$' >/dev/null 2>&1 && break
    sleep 0.2
  done
  xdotool windowactivate --sync "$(xdotool search --classname '^xlogo$' | head -1)"
fi
UI_PROBE_VERBOSE=1 "$probe" ping "$seconds" & ping=$!
sleep 0.5
xdotool mousemove 900 700
case "$drive" in
  wheel) xdotool click --repeat 900 --delay 10 5; xdotool click --repeat 900 --delay 10 4 ;;
  up) xdotool key --repeat 100 --delay 40 Up; xdotool key --repeat 60 --delay 40 Right ;;
  down) xdotool key --repeat 100 --delay 40 Down; xdotool key --repeat 60 --delay 40 Right ;;
  idle|capture) ;;
esac
wait "$ping"
echo "peak resident memory: $(awk '/^VmHWM:/ { printf "%.1f MiB", $2 / 1024 }' "/proc/$(pgrep -P "$app" -x velmora | head -1)/status" 2>/dev/null)"
echo "load average (1 min): $(cut -d' ' -f1 /proc/loadavg)"
