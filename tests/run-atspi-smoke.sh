#!/usr/bin/env bash
# Runs the accessibility-tape smoke test binary given as $1 on a private
# virtual display (Xvfb) with a window manager (openbox), a session bus of
# its own (dbus-run-session) and, on it, the accessibility bus with
# accessibility turned on. Exits 77, which ctest reports as skipped, when one
# of those programs is not installed.
set -uo pipefail

binary="$1"
shift
for tool in Xvfb openbox dbus-run-session dbus-send xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/deps installs it)"
    exit 77
  fi
done
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher \
                 /usr/lib/at-spi2/at-spi-bus-launcher; do
  [ -x "$candidate" ] && { launcher="$candidate"; break; }
done
if [ -z "$launcher" ]; then
  echo "skipped: at-spi-bus-launcher is not installed (scripts/deps installs at-spi2-core)"
  exit 77
fi

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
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

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

# Nothing of the user's own session leaks in, nothing is written into theirs.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export QT_QPA_PLATFORM=xcb
# The client program speaks AT-SPI whatever the desktop settings say.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY XDG_SESSION_TYPE QT_NO_GLIB

# On the private session bus: start the accessibility bus, turn accessibility
# on, run the test, stop the bus.
dbus-run-session -- bash -c '
  launcher="$1"; binary="$2"; shift 2
  "$launcher" --launch-immediately >"$XDG_RUNTIME_DIR/a11y-bus.log" 2>&1 &
  bus_pid=$!
  ready=""
  for _ in $(seq 100); do
    # Asked of the bus itself, so that no second launcher is activated.
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"; then
      ready=1; break
    fi
    sleep 0.1
  done
  if [ -z "$ready" ]; then
    echo "the accessibility bus did not start:"; cat "$XDG_RUNTIME_DIR/a11y-bus.log"
    kill "$bus_pid" 2>/dev/null; exit 1
  fi
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
  "$binary" "$@"
  rc=$?
  kill "$bus_pid" 2>/dev/null
  wait "$bus_pid" 2>/dev/null
  exit $rc
' run-atspi-smoke "$launcher" "$binary" "$@"
