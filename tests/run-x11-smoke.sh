#!/usr/bin/env bash
# Runs the X11 smoke test binary given as $1 on a private virtual display
# (Xvfb, which picks a free display number itself) with a window manager
# (openbox) and a session bus of its own (dbus-run-session). A program that
# is not installed fails the test.
set -uo pipefail

binary="$1"
shift
source "$(dirname "$0")/virtual-desktop.sh"
require_tools Xvfb openbox dbus-run-session xprop
start_virtual_desktop

dbus-run-session -- "$binary" "$@"
