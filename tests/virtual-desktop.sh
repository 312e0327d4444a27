# Sourced by the smoke-test wrappers: checks the tools they need, then starts
# a private virtual display (Xvfb, which picks a free display number itself)
# with a window manager (openbox), and points the XDG folders at a temporary
# place so nothing of the user's own session leaks in or is written into it.
# A missing tool fails the test (require_tools).
# Sets DISPLAY and $work; cleans up on exit. VIRTUAL_SCREEN (default
# 1280x800x24) sets the screen's size and depth; VIRTUAL_DISPLAY (e.g. :201)
# a display number of the caller's choosing.

source "$(dirname "${BASH_SOURCE[0]}")/require-tools.sh"

start_virtual_desktop() {
  work="$(mktemp -d)"
  xvfb_pid=""
  wm_pid=""
  trap stop_virtual_desktop EXIT

  if [ -n "${VIRTUAL_DISPLAY:-}" ]; then
    Xvfb "$VIRTUAL_DISPLAY" -screen 0 "${VIRTUAL_SCREEN:-1280x800x24}" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [ -e "/tmp/.X11-unix/X${VIRTUAL_DISPLAY#:}" ] && { echo "${VIRTUAL_DISPLAY#:}" >"$work/display"; break; }
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
  else
    Xvfb -displayfd 3 -screen 0 "${VIRTUAL_SCREEN:-1280x800x24}" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
  fi
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start:"
    cat "$work/xvfb.log"
    exit 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

  start_window_manager

  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
  export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
  export QT_QPA_PLATFORM=xcb
  unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY XDG_SESSION_TYPE
}

# Runs SCRIPT again as `SCRIPT --inside ARGS...` on the virtual desktop, under
# a session bus of its own and with HOME in the test's temporary folder, and
# exits with its status (the desktop is stopped on the way out).
run_inside_session() {
  local script="$1"
  shift
  export HOME="$work/home"
  mkdir -p "$HOME"
  dbus-run-session -- "$script" --inside "$@"
  exit $?
}

# Ready once it has announced itself on the root window. A busy machine can
# hold it up for seconds; one that exits on the way is started again, and one
# never ready fails the test with its log rather than leaving the test to run
# without a window manager.
start_window_manager() {
  for _ in 1 2 3; do
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 300); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
    wm_pid=""
  done
  echo "openbox did not start:"
  cat "$work/openbox.log"
  exit 1
}

stop_virtual_desktop() {
  # A window manager gone before the end explains the failures before it.
  if [ -n "$wm_pid" ] && ! kill -0 "$wm_pid" 2>/dev/null; then
    echo "openbox had exited during the test:"
    cat "$work/openbox.log"
  fi
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
