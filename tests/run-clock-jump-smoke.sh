#!/usr/bin/env bash
# The wall clock set a day ahead around a restart: starts Velmora ($1) on a
# private virtual desktop with "Keep stills" 24 h and three stills of the
# last hours, quits it, then starts it twice with the clock a day ahead
# (faketime; the monotonic clock left alone). Every still and record stays,
# and the log says why: the new time has not held for an hour. A missing tool
# fails the test.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
if [ "${1:-}" != "--inside" ]; then
  velmora="$(realpath "$1")"
  source "$here/virtual-desktop.sh"
  require_tools Xvfb openbox dbus-run-session xprop convert faketime
  start_virtual_desktop
  run_inside_session "$here/run-clock-jump-smoke.sh" "$velmora"
fi
velmora="$2"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
libfaketime="$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)"
[ -n "$libfaketime" ] || { echo "FAIL: libfaketime.so.1 not found"; exit 1; }

export TZ=UTC LANG=C.UTF-8
# The capture loop's first line says the program is up; it is a debug line.
export QT_LOGGING_RULES="velmora.capture.debug=true"
support="$XDG_DATA_HOME/Velmora"
mkdir -p "$XDG_CONFIG_HOME/Velmora" "$support/stills"
echo '{"hasCompletedOnboarding": true, "stillRetentionHours": 24}' >"$XDG_CONFIG_HOME/Velmora/preferences.json"
samples=""
for hours in 2 4 6; do
  at="$(date -u -d "-$hours hours" +%Y-%m-%dT%H:%M:%SZ)"
  name="${at//:/-}_Editor.jpg"
  convert -size 64x40 xc:steelblue "$support/stills/$name"
  touch -d "$at" "$support/stills/$name"
  samples+="${samples:+,}{\"id\":\"$(tr a-f A-F </proc/sys/kernel/random/uuid)\",\"capturedAt\":\"$at\","
  samples+="\"appName\":\"Editor\",\"bundleID\":\"\",\"windowTitle\":\"\",\"fileName\":\"$name\"}"
done
echo "[$samples]" >"$support/samples.json"

# run NAME WAIT_FOR [faketime offset]: runs the program until its log has a
# line matching WAIT_FOR (at most 20 s, as long as the first pruning may
# take), then quits it.
run() {
  local name="$1" wanted="$2"
  shift 2
  if [ $# -gt 0 ]; then
    # The library itself, not the faketime wrapper, which would stand
    # between this script and the program.
    FAKETIME="$1" FAKETIME_DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$libfaketime" "$velmora" >"$HOME/$name.log" 2>&1 &
  else
    "$velmora" >"$HOME/$name.log" 2>&1 &
  fi
  local pid=$!
  for _ in $(seq 200); do
    grep -q "$wanted" "$HOME/$name.log" && break
    sleep 0.1
  done
  grep -q "$wanted" "$HOME/$name.log" || fail "$name: the log has no line with '$wanted'"
  # What pruning there is happens at start: give it its time.
  sleep 3
  kill "$pid"
  wait "$pid"
  local stills records
  stills="$(find "$support/stills" -name '*.jpg' | wc -l)"
  records="$(grep -o '"capturedAt"' "$support/samples.json" | wc -l)"
  [ "$stills" = 3 ] && [ "$records" = 3 ] || fail "$name: $stills stills and $records records left of 3"
}

# The clock as it is: the time it trusts is kept for the next start.
run "first start" "Capture loop"
run "a day ahead" "The clock was set forward by 864[0-9][0-9] s" +1d
run "still a day ahead" "The clock is still set forward by 864[0-9][0-9] s, as before the restart" +1d

if [ "$failures" -gt 0 ]; then
  for log in "$HOME"/*.log; do
    echo "$log:"; cat "$log"
  done
  exit 1
fi
echo "clock jump smoke: all checks passed"
