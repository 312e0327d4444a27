#!/usr/bin/env bash
# Idle CPU of the real program with focus check-ins off and on: a day of
# stills stored, a 2560 x 1440 virtual desktop (Xvfb + openbox) and a session
# bus of its own, no input during the measurement (the user counts as present:
# the idle time starts at zero). Each run settles first, then reads the CPU
# time of the process (and of its main thread alone) from /proc over the
# measured span. Prints the share of one core per run, alternating off/on.
#
# Usage: bench/checkin/idle_cpu.sh BUILD_DIR [seconds per run] [pairs]
set -uo pipefail

build="$(cd "${1:?build folder}" && pwd)"
seconds="${2:-60}"
pairs="${3:-2}"
settle=12
source "$(dirname "$0")/../../tests/virtual-desktop.sh"
require_tools Xvfb openbox dbus-run-session xprop xdotool
VIRTUAL_SCREEN=2560x1440x24 start_virtual_desktop

home="$work/home"
"$build/bench/bench_startup" --prepare "$home" --stills 2880 >/dev/null || exit 1
prefs="$home/config/Velmora/preferences.json"
cp "$prefs" "$work/preferences.base"

# CPU nanoseconds of one thread (schedstat's first field); of the whole
# process, threads gone meanwhile included, from stat's clock ticks.
thread_ns() { awk '{ printf "%.0f", $1 }' "$1" 2>/dev/null; }
process_ns() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.0f", ($12 + $13) * 1e9 / hz }' "$1" 2>/dev/null
}

run() {
  local checkins="$1"
  sed "s/}\s*$/, \"checkInPromptEnabled\": $checkins}/" "$work/preferences.base" >"$prefs"
  rm -f "$work/pid"
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    dbus-run-session -- sh -c "\"$build/velmora\" >\"$work/velmora.log\" 2>&1 & echo \$! >\"$work/pid\"; wait" &
  local session=$!
  for _ in $(seq 100); do [ -s "$work/pid" ] && break; sleep 0.1; done
  local pid
  pid="$(cat "$work/pid")"
  sleep "$settle"
  # Fresh input far from the window: the user is there, and idle from now.
  xdotool mousemove 2559 1439 mousemove 2558 1439
  local all0 main0 t0 all1 main1 t1
  all0=$(process_ns /proc/"$pid"/stat)
  main0=$(thread_ns /proc/"$pid"/task/"$pid"/schedstat)
  t0=$(date +%s%N)
  sleep "$seconds"
  all1=$(process_ns /proc/"$pid"/stat)
  main1=$(thread_ns /proc/"$pid"/task/"$pid"/schedstat)
  t1=$(date +%s%N)
  kill "$pid" 2>/dev/null
  wait "$session" 2>/dev/null
  awk -v c="$checkins" -v a=$((all1 - all0)) -v m=$((main1 - main0)) -v t=$((t1 - t0)) \
      -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
      'BEGIN { printf "check-ins %-5s  process %.3f %%  main thread %.3f %% of a core  (%.0f s, load %s)\n",
               c, 100 * a / t, 100 * m / t, t / 1e9, load }'
}

for _ in $(seq "$pairs"); do
  run false
  run true
done
