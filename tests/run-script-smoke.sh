#!/usr/bin/env bash
# The README's run command (scripts/run in the source folder $1) as a user
# runs it on a machine without a display, in a home of its own: it starts the
# copy it installed into ~/.local (the one "Open at login" then names) on a
# virtual display of its own, not on one already taken, shows no build log,
# and takes its display down again when Velmora quits.
set -uo pipefail

source_dir="$(realpath "$1")"
source "$(dirname "$0")/require-tools.sh"
require_tools Xvfb openbox dbus-run-session xdpyinfo cmake ninja setsid

work="$(mktemp -d)"
taken_pid="" run_pid=""
cleanup() {
  [ -n "$run_pid" ] && kill -- "-$run_pid" 2>/dev/null
  [ -n "$taken_pid" ] && kill "$taken_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

export HOME="$work/home"
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM XDG_SESSION_TYPE
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR

# Another X server already holds a display.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/taken" >/dev/null 2>&1 &
taken_pid=$!
for _ in $(seq 300); do
  [ -s "$work/taken" ] && break
  sleep 0.1
done
taken=":$(tr -d '[:space:]' <"$work/taken")"
[ "$taken" != ":" ] || { echo "FAIL: the other X server did not start"; exit 1; }

# In a process group of its own, so that the test can end all of it.
setsid "$source_dir/scripts/run" >"$work/run.log" 2>&1 &
run_pid=$!

# The Velmora process of this home (its environment names it).
program_pid() {
  local p
  for p in /proc/[0-9]*; do
    [[ "$(readlink "$p/exe" 2>/dev/null)" == */velmora ]] || continue
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "HOME=$HOME" && { echo "${p#/proc/}"; return 0; }
  done
  return 1
}
# The build may have to catch up first: bounded by the test's timeout.
pid=""
while kill -0 "$run_pid" 2>/dev/null; do
  pid="$(program_pid)" && break
  sleep 0.2
done
if [ -z "$pid" ]; then
  echo "FAIL: scripts/run started no Velmora; it said:"
  cat "$work/run.log"
  exit 1
fi

exe="$(readlink "/proc/$pid/exe")"
[ "$exe" = "$HOME/.local/bin/velmora" ] || fail "started $exe, not the installed $HOME/.local/bin/velmora"
display="$(tr '\0' '\n' <"/proc/$pid/environ" | sed -n 's/^DISPLAY=//p')"
[ -n "$display" ] || fail "Velmora has no DISPLAY"
[ "$display" != "$taken" ] || fail "Velmora went onto the display another server holds ($taken)"
DISPLAY="$display" xdpyinfo >/dev/null 2>&1 || fail "nothing answers on Velmora's display $display"
grep -qxF "No X display found: starting Velmora on a private virtual display $display (Xvfb + openbox)." "$work/run.log" \
  || fail "scripts/run did not name the display it started"
! grep -qE '(Building|Linking) CXX|^FAILED' "$work/run.log" || fail "scripts/run showed the build log"

# Velmora quits: the run ends and its display goes with it.
kill "$pid"
for _ in $(seq 300); do
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$run_pid" 2>/dev/null && fail "scripts/run kept running after Velmora quit"
gone=""
for _ in $(seq 100); do
  DISPLAY="$display" xdpyinfo >/dev/null 2>&1 || { gone=1; break; }
  sleep 0.1
done
[ -n "$gone" ] || fail "the virtual display $display outlived Velmora"
DISPLAY="$taken" xdpyinfo >/dev/null 2>&1 || fail "the other server's display $taken went away"

if [ "$failures" -gt 0 ]; then
  echo "scripts/run said:"
  cat "$work/run.log"
  exit 1
fi
echo "run script smoke: all checks passed"
