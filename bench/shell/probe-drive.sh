#!/usr/bin/env bash
# How long the real program's main thread keeps a window-manager ping waiting
# while the window is driven as a user (or a script) would, on a virtual
# 2560×1440 display with a window manager: ui-probe
# (../shared/tools/ui-probe.c next to this repository, or UI_PROBE_SOURCE)
# pings the maximised window every ~3 ms.
#
# Usage: bench/shell/probe-drive.sh HOME DRIVE [PROGRAM]
#   HOME     a home filled by `bench_startup --prepare HOME` (its data, config
#            and cache folders are used as XDG_DATA_HOME, XDG_CONFIG_HOME and
#            XDG_CACHE_HOME, and HOME itself as the program's home, so
#            screenshots land in HOME/Downloads)
#   DRIVE    start   no ping: ui-probe starts the program and prints the
#                    seconds to a viewable window, the memory then, and the
#                    seconds and CPU until it has been idle for a second
#            wheel   900 wheel notches down the slot list, then 900 up
#            up      ↑ ×100 then → ×60 (40 ms apart)
#            down    ↓ ×100 then → ×60
#            days    Ctrl+← ×12 then Ctrl+→ ×12 (a day back and forth, 600 ms
#                    apart; every day of a prepared month is full)
#            full-day   Ctrl+← to yesterday (a whole day of stills) and
#                    Ctrl+T back to today, 8 times, 2 s apart
#            settings   Ctrl+, then Escape, 15 times, 600 ms apart
#            burst   bench/shell/script_burst.sh fires its mixed velmoractl and
#                    gdbus calls from parallel clients (BURST_CALLS, default
#                    500; BURST_CLIENTS, default 8) and prints its figures;
#                    the resident memory is printed before, after, and after
#                    a second burst; the ping lasts BURST_PING_SECONDS (60)
#            idle    nothing (SECONDS=65 covers two capture passes; the
#                    front window is Velmora's own, which is never captured)
#            capture another app's window (xlogo, 900×600) in front while
#                    two capture passes record it into the open day
#   PROGRAM  build/velmora unless given (bare_scroll_area gives the floor of a
#            plain Qt scroll area on the same display)
# Prints ui-probe's figures (each delay over 16 ms with its time), the
# program's peak resident memory and the load average. PROBE_DISPLAY (e.g.
# :203) picks the display number; PERF=1 records the program with
# `perf record` (call graphs by PERF_CALL_GRAPH, dwarf unless given; PERF_FREQ
# samples per second, 999 unless given) over the pinged span (perf-<drive>.data in the current
# folder). Run it with TZ set to an afternoon zone (e.g. Etc/GMT+10) so that
# "today" holds a full day of the prepared month.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
home="$(cd "${1:?home}" && pwd)"; drive="${2:?drive}"; program="${3:-$here/build/velmora}"
for tool in Xvfb openbox xdotool xlogo dbus-run-session cc; do
  command -v "$tool" >/dev/null || { echo "probe-drive: $tool is missing" >&2; exit 2; }
done
case "$drive" in
  start|wheel|up|down|days|full-day|settings|burst|idle|capture) ;;
  *) echo "probe-drive: unknown drive $drive" >&2; exit 2 ;;
esac
source="${UI_PROBE_SOURCE:-$here/../shared/tools/ui-probe.c}"
scratch="$(mktemp -d)"
probe="$scratch/ui-probe"
cc -O2 -o "$probe" "$source" -lX11

display="${PROBE_DISPLAY:-:$((70 + RANDOM % 20))}"
Xvfb "$display" -screen 0 2560x1440x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
cleanup() { kill ${front:-} ${app:-} ${wm:-} "$xvfb" 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT
sleep 1
export DISPLAY="$display" HOME="$home" \
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
openbox >/dev/null 2>&1 & wm=$!
sleep 1

if [ "$drive" = start ]; then
  dbus-run-session -- "$probe" start "$program"
  echo "load average (1 min): $(cut -d' ' -f1 /proc/loadavg)"
  exit 0
fi

# The burst's clients need the program's bus: one session for both.
dbus-run-session -- sh -c "echo \"\$DBUS_SESSION_BUS_ADDRESS\" >'$scratch/bus'; exec '$program'" \
  >"$scratch/program.log" 2>&1 & app=$!
for _ in $(seq 1 100); do
  xdotool search --name '^Velmora$' >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 2
for window in $(xdotool search --name '^Velmora$'); do
  xdotool windowmove "$window" 0 0 windowsize "$window" 2560 1440 2>/dev/null || true
done
pid="$(pgrep -P "$app" -x "$(basename "$program" | cut -c1-15)" | head -1)"
rss_mib() { awk '/^VmRSS:/ { printf "%.1f MiB", $2 / 1024 }' "/proc/$pid/status" 2>/dev/null; }
# Start-up work (the first listing of the stills folder) settles first.
sleep 25

case "$drive" in
  wheel) seconds=40 ;;
  up|down|settings) seconds=30 ;;
  days|full-day) seconds=40 ;;
  burst) seconds="${BURST_PING_SECONDS:-60}" ;;
  idle|capture) seconds="${SECONDS_IDLE:-65}" ;;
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
perf_pid=""
if [ "${PERF:-0}" = 1 ]; then
  perf record -q --call-graph "${PERF_CALL_GRAPH:-dwarf}" -F "${PERF_FREQ:-999}" -p "$pid" -o "perf-$drive.data" >/dev/null 2>&1 & perf_pid=$!
fi
sleep 0.5
xdotool mousemove 900 700
case "$drive" in
  wheel) xdotool click --repeat 900 --delay 10 5; xdotool click --repeat 900 --delay 10 4 ;;
  up) xdotool key --repeat 100 --delay 40 Up; xdotool key --repeat 60 --delay 40 Right ;;
  down) xdotool key --repeat 100 --delay 40 Down; xdotool key --repeat 60 --delay 40 Right ;;
  days) xdotool key --repeat 12 --delay 600 ctrl+Left; xdotool key --repeat 12 --delay 600 ctrl+Right ;;
  full-day)
    for _ in $(seq 8); do
      xdotool key ctrl+Left; sleep 2; xdotool key ctrl+t; sleep 2
    done ;;
  settings)
    for _ in $(seq 15); do
      xdotool key ctrl+comma; sleep 0.6; xdotool key Escape; sleep 0.6
    done ;;
  burst)
    ctl="${VELMORACTL:-$(dirname "$program")/src/velmoractl/velmoractl}"
    export DBUS_SESSION_BUS_ADDRESS="$(cat "$scratch/bus")"
    echo "resident memory before the burst: $(rss_mib)"
    "$here/bench/shell/script_burst.sh" "$ctl"
    echo "resident memory after the burst: $(rss_mib)"
    "$here/bench/shell/script_burst.sh" "$ctl" >/dev/null || true
    echo "resident memory after a second burst: $(rss_mib)"
    kill -0 "$pid" 2>/dev/null || echo "probe-drive: the program has ended" ;;
  idle|capture) ;;
esac
wait "$ping" || true
[ -n "$perf_pid" ] && { kill -INT "$perf_pid"; wait "$perf_pid" || true; }
echo "peak resident memory: $(awk '/^VmHWM:/ { printf "%.1f MiB", $2 / 1024 }' "/proc/$pid/status" 2>/dev/null)"
echo "load average (1 min): $(cut -d' ' -f1 /proc/loadavg)"
