#!/usr/bin/env bash
# What the whole running program spends per still, against `scrot -u` on the
# same window, in one run: a terminal full of text (300 x 90 characters) in
# front on a 2560 x 1440 virtual desktop (Xvfb + openbox), the real program
# capturing it every 30 s, first with an empty history, then with a month of
# stills held (one every 30 s for 30 days, retention 30 days, so every still
# also prunes the oldest). The program's CPU (every thread, those that ended
# during the span included: its process CPU clock, read in nanoseconds by
# bench/cpu_clock) is read at a still's journal line and again PERIODS stills
# later, so the figure covers whole periods: the capture, the ticks and
# probes, the tape, the journal and its folds, the pruning and whatever the
# window does. The pointer is moved now and then so the user counts as present.
# Each history's line also gives the wake-ups (context switches) of the main
# thread and of the threads alive at the end, per still, and how many seconds
# of the span a check-in prompt was on screen.
#
# scrot -u is measured before the first history, between them and after the
# last: SCROT_RUNS runs each time (default 40), each run's own CPU read from
# its resource use in microseconds. Each line prints the runs' mean and
# median and the load; a history is set against the mean of the runs just
# before and just after it, as the machine's load drifts.
#
# Usage: bench/shell/still_cost.sh BUILD_DIR [PERIODS] [WINDOW]
#   PERIODS  30-second periods measured per history (default 6)
#   WINDOW   minimised (default): the Day Replay window minimised
#            shown: the Day Replay window open on today beside the terminal
# VIRTUAL_DISPLAY (e.g. :201) picks the display number; HISTORIES="month"
# measures one of the two; CHECKINS=1 turns focus check-ins on, so their 2 s
# tick and the gate's readings are in the figure (the span starts once the
# prompt a history's last slot brings at start has gone; PROMPT_IN_SPAN=1
# starts it at once). SOUND_SERVER=1 runs a
# private headless PulseAudio (a null source and a null sink, nothing
# recording) in the measured session, so the microphone is read as on a
# desktop, from the sound server, rather than from the kernel's sound cards;
# without it no sound server answers and the program tries for one now and
# then. PERF=1 records the
# program with `perf record -g` over the measured span (perf-<history>.data in
# the current folder; PERF_FREQ sets its samples per second, 499 unless
# given: the program runs little more than a second a minute, and a table of
# where that goes wants a few thousand); CALLGRIND=1 runs it under valgrind's callgrind, whose
# counts cover the measured span only (callgrind-<history>.out; its CPU
# figures are then valgrind's).
set -uo pipefail

build="$(cd "${1:?build folder}" && pwd)"
periods="${2:-6}"
window_mode="${3:-minimised}"
source "$(dirname "$0")/../../tests/virtual-desktop.sh"
require_tools Xvfb openbox dbus-run-session xprop xdotool xterm scrot
[ "${SOUND_SERVER:-0}" = 1 ] && require_tools pulseaudio pactl
VIRTUAL_SCREEN=2560x1440x24 start_virtual_desktop
cpu_clock="$build/bench/cpu_clock"
[ -x "$cpu_clock" ] || { echo "still_cost: $cpu_clock is not built"; exit 1; }

# The sound server meets the program in the desktop's runtime folder
# ($XDG_RUNTIME_DIR/pulse); its own files stay in $work.
sound_server_pid=""
start_sound_server() {
  mkdir -p "$work/pulse-home"
  printf 'autospawn = no\n' >"$work/pulse-client.conf"
  HOME="$work/pulse-home" XDG_CONFIG_HOME="$work/pulse-home/config" \
    pulseaudio -n --daemonize=no --use-pid-file=no --exit-idle-time=-1 --realtime=no --high-priority=no \
    --disable-shm=yes -L "module-null-source source_name=silence" -L "module-null-sink sink_name=speakers" \
    -L "module-native-protocol-unix auth-anonymous=1" >"$work/pulseaudio.log" 2>&1 &
  sound_server_pid=$!
  for _ in $(seq 100); do
    PULSE_CLIENTCONFIG="$work/pulse-client.conf" pactl info >/dev/null 2>&1 && return 0
    kill -0 "$sound_server_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "still_cost: the sound server did not start:"
  cat "$work/pulseaudio.log"
  exit 1
}
stop_sound_server() {
  [ -n "$sound_server_pid" ] && kill "$sound_server_pid" 2>/dev/null && wait "$sound_server_pid" 2>/dev/null
  sound_server_pid=""
}
trap 'stop_sound_server; stop_virtual_desktop' EXIT
[ "${SOUND_SERVER:-0}" = 1 ] && start_sound_server

process_seconds() { "$cpu_clock" "$1"; }
peak_mib() { awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status" 2>/dev/null; }
# Times the main thread, and every thread of the process, was switched to so
# far (each wake-up costs a switch, apart from the work it does).
switches() {
  awk '/_ctxt_switches:/ { n += $2 } END { printf "%d", n }' "/proc/$1/task/$1/status" 2>/dev/null
  printf ' '
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/_ctxt_switches:/ { n += $2 } END { printf "%d", n }'
}

# A terminal full of text, always the same.
xterm -geometry 300x90+0+0 -title still-cost-terminal -e sh -c \
  'awk "BEGIN { srand(7); for (l = 1; l <= 89; l++) { s = sprintf(\"%4d  \", l);
     while (length(s) < 292) { n = 2 + int(rand() * 9); w = \"\";
       for (i = 0; i < n; i++) w = w sprintf(\"%c\", 97 + int(rand() * 26)); s = s w \" \" }
     print s } }"; exec sleep 100000' &
terminal_pid=$!
terminal=""
for _ in $(seq 100); do
  terminal="$(xdotool search --name '^still-cost-terminal$' 2>/dev/null | head -1)"
  [ -n "$terminal" ] && break
  sleep 0.1
done
[ -n "$terminal" ] || { echo "still_cost: the terminal did not show"; exit 1; }
sleep 1
front_terminal() {
  for _ in $(seq 50); do
    xdotool windowactivate --sync "$terminal" >/dev/null 2>&1
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$terminal" ] && return 0
    sleep 0.2
  done
  echo "still_cost: the terminal could not be brought to the front"
  exit 1
}

# scrot -u on the focused terminal: each run's CPU in seconds, one a line,
# written to $work/scrot-<label>.
scrot_runs() {
  front_terminal
  "$cpu_clock" --each "${SCROT_RUNS:-40}" scrot -u -o "$work/scrot.jpg" >"$work/scrot-$1" 2>/dev/null \
    || { echo "still_cost: scrot -u failed"; exit 1; }
}
# Mean and median of the runs in the given files.
scrot_mean() { cat "$@" | awk '{ t += $1; n++ } END { printf "%.4f", t / n }'; }
scrot_median() {
  cat "$@" | sort -g | awk '{ v[n++] = $1 } END { printf "%.4f", n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2 }'
}
scrot_line() {
  scrot_runs "$1"
  printf 'scrot -u on the terminal %s: mean %s s, median %s s CPU per shot over %d runs (load %s)\n' \
    "$2" "$(scrot_mean "$work/scrot-$1")" "$(scrot_median "$work/scrot-$1")" "$(wc -l <"$work/scrot-$1")" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
}

# The user counts as present: the pointer moves a little every 20 s, over
# the terminal, which stays in front.
poke=0
stay_present() {
  ((SECONDS - poke < 20)) && return
  if [ -n "${started_front:-}" ] && [ "$(xdotool getactivewindow 2>/dev/null)" != "$terminal" ]; then
    front_terminal
  fi
  xdotool mousemove_relative -- 1 1 mousemove_relative -- -1 -1
  poke=$SECONDS
}

# Waits until the journal holds `count` still records; fails after 90 s
# without a new one.
wait_for_stills() {
  local journal="$1" count="$2" seen since=$SECONDS
  seen="$(journal_stills "$journal")"
  while [ "$(journal_stills "$journal")" -lt "$count" ]; do
    stay_present
    [ "$(journal_stills "$journal")" -gt "$seen" ] && { seen="$(journal_stills "$journal")"; since=$SECONDS; }
    ((SECONDS - since > 90)) && { echo "still_cost: no still for 90 s (see the program's log)"; return 1; }
    sleep 0.05
  done
}

# Still records in the journal (removals are lines too; they carry no file).
journal_stills() { local n; n="$(grep -c '"fileName"' "$1" 2>/dev/null)"; echo "${n:-0}"; }

run() {
  local history="$1" count="$2"
  local home="$work/home-$history"
  "$build/bench/bench_startup" --prepare "$home" --stills "$count" >/dev/null || exit 1
  local journal="$home/data/Velmora/samples.journal"
  if [ "${CHECKINS:-0}" = 1 ]; then
    sed -i 's/^{/{"checkInPromptEnabled": true, /' "$home/config/Velmora/preferences.json"
  fi
  local wrapper=""
  [ "${CALLGRIND:-0}" = 1 ] && wrapper="valgrind --tool=callgrind --callgrind-out-file=$PWD/callgrind-$history.out"
  rm -f "$work/pid"
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    dbus-run-session -- sh -c "$wrapper \"$build/velmora\" >\"$work/velmora-$history.log\" 2>&1 & echo \$! >\"$work/pid\"; wait" 2>/dev/null &
  local session=$!
  for _ in $(seq 100); do [ -s "$work/pid" ] && break; sleep 0.1; done
  local pid
  pid="$(cat "$work/pid")"
  local replay=""
  started_front=""
  for _ in $(seq 6000); do
    replay="$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -1)"
    [ -n "$replay" ] && break
    stay_present
    sleep 0.1
  done
  [ -n "$replay" ] || { echo "still_cost: the program's window did not show"; kill "$pid"; exit 1; }
  sleep "${SETTLE:-3}"
  if [ "$window_mode" = shown ]; then
    xdotool windowmove "$replay" 1200 0 windowsize "$replay" 1360 1400 >/dev/null 2>&1
  else
    xdotool windowminimize "$replay" >/dev/null 2>&1
  fi
  front_terminal
  started_front=1
  xdotool mousemove 400 400 mousemove 401 401
  # Settle: the start-up's listing and the first stills.
  wait_for_stills "$journal" $(($(journal_stills "$journal") + 2)) || { kill "$pid"; exit 1; }
  if [ "${CHECKINS:-0}" = 1 ] && [ "${PROMPT_IN_SPAN:-0}" != 1 ]; then
    # A month's last finished slot is asked about at start; the span measures
    # what check-ins cost while no question waits, so it starts once that
    # prompt has aged out (a minute), unless PROMPT_IN_SPAN=1.
    local waited=$SECONDS
    while xdotool search --onlyvisible --name '^Check-in$' >/dev/null 2>&1 && ((SECONDS - waited < 120)); do
      stay_present
      sleep 0.5
    done
    wait_for_stills "$journal" $(($(journal_stills "$journal") + 1)) || { kill "$pid"; exit 1; }
  fi
  local start_stills cpu0 t0
  start_stills="$(journal_stills "$journal")"
  cpu0="$(process_seconds "$pid")"
  local switches0
  switches0="$(switches "$pid")"
  t0=$SECONDS
  local perf_pid=""
  if [ "${PERF:-0}" = 1 ]; then
    perf record -q --call-graph dwarf -F "${PERF_FREQ:-499}" -p "$pid" -o "perf-$history.data" >/dev/null 2>&1 & perf_pid=$!
  fi
  [ "${CALLGRIND:-0}" = 1 ] && callgrind_control -z "$pid" >/dev/null
  # Seconds of the span with a check-in prompt on screen: a prompt's panel
  # and its motion are a cost of their own, not a standing one.
  ( n=0; while :; do
      xdotool search --onlyvisible --name '^Check-in$' >/dev/null 2>&1 && n=$((n + 1))
      echo "$n" >"$work/prompt-seconds"; sleep 1
    done ) & local prompt_watch=$!
  wait_for_stills "$journal" $((start_stills + periods)) || { kill "$pid" "$prompt_watch"; exit 1; }
  kill "$prompt_watch" 2>/dev/null; wait "$prompt_watch" 2>/dev/null
  local cpu1 last
  cpu1="$(process_seconds "$pid")"
  local switches1
  switches1="$(switches "$pid")"
  last="$(journal_stills "$journal")"
  [ -n "$perf_pid" ] && { kill -INT "$perf_pid"; wait "$perf_pid"; }
  [ "${CALLGRIND:-0}" = 1 ] && callgrind_control -d "$pid" >/dev/null
  local stills=$((last - start_stills)) peak
  peak="$(peak_mib "$pid")"
  kill "$pid" 2>/dev/null
  wait "$session" 2>/dev/null
  echo "$history $stills $((SECONDS - t0)) $cpu0 $cpu1 ${peak:--} $(cut -d' ' -f1-3 /proc/loadavg)" \
    "$(echo "$switches0 $switches1" | awk '{ printf "%d %d", $3 - $1, $4 - $2 }')" \
    "$(cat "$work/prompt-seconds" 2>/dev/null || echo 0)" >"$work/result-$history"
}

# Sets a history's result against the scrot runs just before and after it.
report() {
  local history="$1" before="$2" after="$3" s
  s="$(scrot_mean "$work/scrot-$before" "$work/scrot-$after")"
  awk -v s="$s" '{ per = ($5 - $4) / $2;
      printf "%-6s %2d stills in %3d s: %.4f s CPU per still = %.3f x scrot -u %.4f s (goal <= 0.5), peak %s MiB (load %s %s %s); %.0f wake-ups of the main thread and %.0f of all threads per still; a check-in prompt on screen %d s\n",
             $1, $2, $3, per, per / s, s, $6, $7, $8, $9, $10 / $2, $11 / $2, $12 }' "$work/result-$history"
}

echo "Day Replay window $window_mode, check-ins $([ "${CHECKINS:-0}" = 1 ] && echo on || echo off)," \
  "$([ "${SOUND_SERVER:-0}" = 1 ] && echo "a private sound server" || echo "no sound server")"
scrot_line 0 before
point=0
histories=()
for history in ${HISTORIES:-empty month}; do
  case "$history" in
    empty) run empty 0 ;;
    month) run month 86400 ;;
    *) echo "still_cost: no history named $history"; exit 1 ;;
  esac
  histories+=("$history")
  point=$((point + 1))
  scrot_line "$point" "after $history"
done
point=0
for history in "${histories[@]}"; do
  report "$history" "$point" $((point + 1))
  point=$((point + 1))
done
kill "$terminal_pid" 2>/dev/null
