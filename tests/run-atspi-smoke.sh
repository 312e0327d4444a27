#!/usr/bin/env bash
# Runs the accessibility-tape smoke test binary given as $1 on a private
# virtual display (Xvfb) with a window manager (openbox), a session bus of
# its own (dbus-run-session) and, on it, the accessibility bus with
# accessibility turned on. A program that is not installed fails the test.
set -uo pipefail

binary="$1"
shift
source "$(dirname "$0")/virtual-desktop.sh"
require_tools Xvfb openbox dbus-run-session dbus-send xprop
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher \
                 /usr/lib/at-spi2/at-spi-bus-launcher; do
  [ -x "$candidate" ] && { launcher="$candidate"; break; }
done
[ -n "$launcher" ] || require_tools at-spi-bus-launcher

start_virtual_desktop
# The client program speaks AT-SPI whatever the desktop settings say.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
unset AT_SPI_BUS_ADDRESS QT_NO_GLIB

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
