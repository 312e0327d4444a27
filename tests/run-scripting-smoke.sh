#!/usr/bin/env bash
# End-to-end check of scripting: starts Velmora ($1) on a private virtual
# desktop and session bus with a day of stills, and drives it with
# velmoractl ($2), checking each answer's output and exit status exactly.
# A missing tool fails the test.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
if [ "${1:-}" != "--inside" ]; then
  velmora="$(realpath "$1")" ctl="$(realpath "$2")"
  source "$here/virtual-desktop.sh"
  require_tools Xvfb openbox dbus-run-session xprop xwininfo convert identify xdotool gdbus
  start_virtual_desktop
  run_inside_session "$here/run-scripting-smoke.sh" "$velmora" "$ctl"
fi
velmora="$2" ctl="$3"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect STATUS STDOUT STDERR -- ARGS...: runs velmoractl ARGS and compares.
expect() {
  local status="$1" out="$2" err="$3"
  shift 4
  local got_out got_err got_status
  got_out="$("$ctl" "$@" 2>"$HOME/stderr")"
  got_status=$?
  got_err="$(cat "$HOME/stderr")"
  [ "$got_status" = "$status" ] || fail "velmoractl $*: status $got_status, wanted $status"
  [ "$got_out" = "$out" ] || fail "velmoractl $*: printed '$got_out', wanted '$out'"
  [ "$got_err" = "$err" ] || fail "velmoractl $*: said '$got_err', wanted '$err'"
}

# A finished setup, stills kept for ever, and a day (2025-01-31, UTC) of
# three slots: 09:00 three coding stills, 09:15 two browsing, 10:00 one coding.
export TZ=UTC LANG=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME/Velmora" "$XDG_DATA_HOME/Velmora/stills"
echo '{"hasCompletedOnboarding": true, "stillRetentionHours": 0}' >"$XDG_CONFIG_HOME/Velmora/preferences.json"
samples=""
add_still() { # time app
  local name="2025-01-31T${1//:/-}Z_$2.jpg"
  convert -size 64x40 xc:steelblue "$XDG_DATA_HOME/Velmora/stills/$name"
  samples+="${samples:+,}{\"id\":\"$(cat /proc/sys/kernel/random/uuid | tr a-f A-F)\",\"capturedAt\":\"2025-01-31T$1Z\","
  samples+="\"appName\":\"$2\",\"bundleID\":\"\",\"windowTitle\":\"\",\"fileName\":\"$name\"}"
}
add_still 09:01:00 Xcode
add_still 09:02:00 Xcode
add_still 09:03:00 Xcode
add_still 09:16:00 Firefox
add_still 09:17:00 Firefox
add_still 10:05:00 Xcode
echo "[$samples]" >"$XDG_DATA_HOME/Velmora/samples.json"

"$velmora" >"$HOME/velmora.log" 2>&1 &
velmora_pid=$!
for _ in $(seq 100); do
  "$ctl" get status >/dev/null 2>&1 && break
  sleep 0.1
done

expect 0 "$("$ctl" --help)" "" -- --help
"$ctl" --help | grep -q "capture screenshot \[named NAME\]" || fail "--help does not list the screenshot"
expect 2 "" "velmoractl: unknown command: frobnicate
$("$ctl" 2>&1)" -- frobnicate
[ -n "$("$ctl" 2>&1)" ] || fail "a usage error prints the usage"

expect 0 "" "" -- show date 2025-01-31
expect 0 "2025-01-31T00:00:00+00:00" "" -- get selected-date
expect 0 "$(printf '1\t09:01 – 09:03\tcoding\t%s\n2\t09:16 – 09:17\tbrowsing\t%s\n3\t10:05 – 10:05\tcoding\t%s' \
  "$("$ctl" get slot 1 name)" "$("$ctl" get slot 2 name)" "$("$ctl" get slot 3 name)")" "" -- get slots
expect 0 "2" "" -- get slot 2 stillCount
expect 0 "browsing 100%" "" -- get slot 2 kindMix
expect 0 "false" "" -- get setup-showing

expect 0 "" "" -- show settings
expect 0 "true" "" -- get settings-showing
expect 0 "" "" -- hide settings
expect 0 "false" "" -- get settings-showing
expect 0 '{"end":'"$("$ctl" get slot 3 end)"',"id":"'"$("$ctl" get slot 3 id)"'","index":3,"kind":"coding","kindMix":"coding 100%","name":"'"$("$ctl" get slot 3 name)"'","start":1738317900,"stillCount":1,"timeRange":"10:05 – 10:05"}' "" \
  -- --json get slot 3
# Options anywhere on the line, as the README writes them.
expect 0 "$("$ctl" --json get slots)" "" -- get slots --json
expect 0 "$("$ctl" --json get slot 3)" "" -- get slot --json 3 --timeout 5
expect 2 "" "velmoractl: unknown option: --jsn
$("$ctl" 2>&1)" -- get slots --jsn

# One case per error class.
expect 1 "" "velmoractl: execution error: show slot needs a slot number, such as: show slot 1 (-1715)" -- show slot two
expect 1 "" "velmoractl: execution error: show date needs a date, such as: show date 2025-01-31 (-1715)" -- show date someday
expect 1 "" "velmoractl: execution error: There is no slot 9. This day has 3. (-1728)" -- get slot 9
expect 0 "true" "" -- get replay-visible
expect 0 "" "" -- show slot 2
expect 0 "2" "" -- get slot-index
# A number of any of the bus's integer types is a number.
for number in "byte 3" "int16 1" "uint16 2"; do
  answer="$(gdbus call --session --dest org.velmora.Velmora --object-path /org/velmora/Velmora \
    --method org.velmora.Velmora.Application.ShowSlot "<$number>" 2>&1)"
  [ "$answer" = "()" ] || fail "ShowSlot <$number> answered: $answer"
  expect 0 "${number#* }" "" -- get slot-index
done
expect 1 "" "velmoractl: execution error: There is no slot 9. This day has 3. (-1728)" -- show slot 9
expect 1 "" "velmoractl: execution error: There is no still 3 in this slot. It has 2. (-1728)" -- show still 3

# The screenshot: a PNG of the main window's size.
# The main window: the client window of class ("velmora" "Velmora").
window="$(xwininfo -root -tree | awk '/\("velmora" "Velmora"\)/ && !/ 1x1\+/ {print $1; exit}')"
path="$("$ctl" capture screenshot named test)"
status=$?
[ "$status" = 0 ] || fail "capture screenshot: status $status"
[ "$path" = "$HOME/Downloads/Velmora/test.png" ] || fail "capture screenshot printed '$path'"
if [ -n "$window" ]; then
  size="$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')"
  [ "$(identify -format '%wx%h' "$path" 2>/dev/null)" = "$size" ] || fail "screenshot is not ${size}"
else
  fail "no Velmora window on the display"
fi
[ -n "${VELMORA_SMOKE_KEEP:-}" ] && cp "$path" "$VELMORA_SMOKE_KEEP"
# Two shots without a name, one right after the other: each keeps its file.
first="$("$ctl" capture screenshot)"
second="$("$ctl" capture screenshot)"
[ -f "$first" ] && [ -f "$second" ] && [ "$first" != "$second" ] \
  || fail "unnamed screenshots: '$first' and '$second'"
# A name that is not text is no name: the shot is named by the time.
answer="$(gdbus call --session --dest org.velmora.Velmora --object-path /org/velmora/Velmora \
  --method org.velmora.Velmora.Application.CaptureScreenshot "{'named': <int64 5>}" 2>&1)"
case "$answer" in
  *"$HOME/Downloads/Velmora/velmora-"*.png*) ;;
  *) fail "a numeric name gave: $answer" ;;
esac
# The window server decides whether the window is drawn: not on another
# desktop (Qt still takes it for shown there) nor minimised.
not_drawn="The system is not drawing the Velmora window, so there is nothing to capture. It does not have to be frontmost — sitting behind other windows is fine — but it does have to be on screen. Minimized, hidden, or parked in the Stage Manager strip all stop it being drawn."
if [ -n "$window" ]; then
  [ "$(xdotool get_num_desktops)" -ge 2 ] || xdotool set_num_desktops 2
  xdotool set_desktop 1
  until [ "$(xdotool get_desktop)" = 1 ]; do sleep 0.1; done
  expect 1 "" "velmoractl: execution error: $not_drawn (8)" -- capture screenshot named elsewhere
  xdotool set_desktop 0
  until [ "$(xdotool get_desktop)" = 0 ]; do sleep 0.1; done
  [ -n "$("$ctl" capture screenshot named back)" ] || fail "no screenshot back on the window's desktop"
  xdotool windowminimize --sync "$window"
  expect 1 "" "velmoractl: execution error: $not_drawn (8)" -- capture screenshot named minimised
  xdotool windowactivate --sync "$window"
  # Qt hears of the restore a moment after the window manager says so.
  restored=""
  for _ in $(seq 50); do
    restored="$("$ctl" capture screenshot named restored 2>/dev/null)" && break
    sleep 0.1
  done
  [ -n "$restored" ] || fail "no screenshot once restored"
fi
# Our folder blocked by a file: the PNG cannot be written.
mv "$HOME/Downloads/Velmora" "$HOME/Downloads/Velmora.kept" && touch "$HOME/Downloads/Velmora"
expect 1 "" "velmoractl: execution error: Could not encode the PNG. (8)" -- capture screenshot named test

kill "$velmora_pid"
wait "$velmora_pid"
expect 1 "" "velmoractl: Velmora is not running." -- get status

if [ "$failures" -gt 0 ]; then
  echo "velmora log:"; cat "$HOME/velmora.log"
  exit 1
fi
echo "scripting smoke: all checks passed"
