#!/usr/bin/env bash
# A script that calls as fast as the bus takes it: starts Velmora ($1) on a
# private virtual desktop and session bus with two days of an hour of stills
# each, lets the flood client ($2) send thousands of asynchronous calls and
# checks that every one is answered, that the program answers at once after
# the flood, stays small, ends as the last call asked and keeps capturing on
# time all along. The flood ($3): "days", ShowDate alternating the two days
# (5000 calls), or "settings", ShowSettings and HideSettings in turn with the
# window open (1200 calls). FLOOD_CALLS sets another size. A missing tool
# fails the test.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
if [ "${1:-}" != "--inside" ]; then
  velmora="$(realpath "$1")" client="$(realpath "$2")" kind="$3"
  source "$here/virtual-desktop.sh"
  require_tools Xvfb openbox dbus-run-session xprop convert xdotool xclock gdbus
  start_virtual_desktop
  run_inside_session "$here/run-bus-flood-smoke.sh" "$velmora" "$client" "$kind"
fi
velmora="$2" client="$3" kind="$4"
case "$kind" in
  days) calls="${FLOOD_CALLS:-5000}" ;;
  settings) calls="${FLOOD_CALLS:-1200}" ;;
  *) echo "unknown flood: $kind"; exit 2 ;;
esac

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Two days (UTC) of an hour of stills each, one every 30 s, as the program
# keeps them: 1280 pixels wide, with detail that takes its time to decode.
export TZ=UTC LANG=C.UTF-8
stills="$XDG_DATA_HOME/Velmora/stills"
mkdir -p "$XDG_CONFIG_HOME/Velmora" "$stills"
echo '{"hasCompletedOnboarding": true, "screenRecordingAllowed": true, "stillRetentionHours": 0}' \
  >"$XDG_CONFIG_HOME/Velmora/preferences.json"
convert -size 1280x800 plasma:fractal -quality 62 "$HOME/still.jpg"
samples=""
for day in 2025-01-30 2025-01-31; do
  for i in $(seq 0 119); do
    time="$(date -u -d "$day 09:00:00 $((i * 30)) seconds" +%H:%M:%S)"
    name="${day}T${time//:/-}Z_Editor.jpg"
    cp "$HOME/still.jpg" "$stills/$name"
    samples+="${samples:+,}{\"id\":\"$(tr a-f A-F </proc/sys/kernel/random/uuid)\",\"capturedAt\":\"${day}T${time}Z\","
    samples+="\"appName\":\"Editor\",\"bundleID\":\"\",\"windowTitle\":\"\",\"fileName\":\"$name\"}"
  done
done
echo "[$samples]" >"$XDG_DATA_HOME/Velmora/samples.json"
first_day=1738195200  # 2025-01-30 00:00 UTC
second_day=1738281600 # 2025-01-31 00:00 UTC

bus=(--session --dest org.velmora.Velmora --object-path /org/velmora/Velmora)
get() {
  gdbus call "${bus[@]}" --method org.freedesktop.DBus.Properties.Get org.velmora.Velmora.Application "$1" 2>/dev/null
}

"$velmora" >"$HOME/velmora.log" 2>&1 &
velmora_pid=$!
for _ in $(seq 100); do
  get WatcherStatus >/dev/null && break
  sleep 0.1
done
gdbus call "${bus[@]}" --method org.velmora.Velmora.Application.ShowDate "<int64 $first_day>" >/dev/null \
  || fail "the first day could not be shown"
# The window the program captures: another app's, in front, and the user at
# the machine (the capture loop skips an idle desktop).
xclock -geometry 400x300+100+100 &
clock_pid=$!
for _ in $(seq 100); do
  clock_window="$(xdotool search --classname '^xclock$' 2>/dev/null | tail -1)"
  [ -n "$clock_window" ] && break
  sleep 0.1
done
# (openbox takes a focus request where it may refuse an activation)
xdotool windowfocus --sync "$clock_window" windowraise "$clock_window" mousemove 10 10 mousemove 20 20
# Stills of today only, in the order they were taken.
new_stills() { find "$stills" -name "$(date -u +%Y-%m-%d)T*" -printf '%T@\n' | sort -n; }
for _ in $(seq 400); do
  [ -n "$(new_stills)" ] && break
  sleep 0.1
done
[ -n "$(new_stills)" ] || fail "no still before the flood"

if [ "$kind" = settings ]; then
  # The settings show in the window: open it, then give the front back.
  gdbus call "${bus[@]}" --method org.velmora.Velmora.Application.ShowReplay >/dev/null \
    || fail "the window could not be shown"
  xdotool windowfocus --sync "$clock_window" windowraise "$clock_window"
  flood=("ShowSettings:" "HideSettings:")
else
  flood=("date:$first_day" "date:$second_day")
fi
xdotool mousemove 10 10 mousemove 20 20
# CPU seconds of the main thread (whose id is the process's) so far.
main_thread_cpu() {
  awk -v hz="$(getconf CLK_TCK)" '{sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / hz}' \
    "/proc/$velmora_pid/task/$velmora_pid/stat"
}
peak_before="$(awk '/VmHWM/ {print $2}' "/proc/$velmora_pid/status")"
cpu_before="$(main_thread_cpu)"
flood_began="$(date +%s.%N)"
report="$("$client" org.velmora.Velmora /org/velmora/Velmora org.velmora.Velmora.Application "$calls" "${flood[@]}")"
flood_ended="$(date +%s.%N)"
cpu_after="$(main_thread_cpu)"
peak="$(awk '/VmHWM/ {print $2}' "/proc/$velmora_pid/status")"
echo "$report"
after_ms="$(awk '/^answered-after-ms/ {print $2}' <<<"$report")"
echo "flood of $calls $kind calls: $(awk "BEGIN {printf \"%.1f\", $flood_ended - $flood_began}") s," \
  "main thread busy $(awk "BEGIN {printf \"%.2f\", $cpu_after - $cpu_before}") s;" \
  "a fresh call answered ${after_ms} ms after the last was sent; peak resident ${peak_before} KiB before, ${peak} KiB after"
grep -q unanswered <<<"$report" && fail "calls went unanswered"
[ -n "$after_ms" ] && [ "$after_ms" -le 5000 ] || fail "no answer within 5 s of the flood's end"
[ "$peak" -le $((200 * 1024)) ] || fail "peak resident memory ${peak} KiB is above 200 MiB"
if [ "$kind" = settings ]; then
  # Done, or turned away as busy while the caller's user was being asked
  # (the first calls only); nothing else.
  replies="$(awk '/^reply/ {print $2}' <<<"$report")"
  [ "${replies:-0}" -gt $((calls / 2)) ] || fail "most calls not answered as done"
  grep -v -e '^reply ' -e '^answered-after-ms' -e '^org.freedesktop.DBus.Error.LimitsExceeded ' <<<"$report" \
    && fail "calls answered otherwise than done or busy"
  # The last call showed the settings when the count is odd.
  wanted=$([ $((calls % 2)) = 1 ] && echo true || echo false)
  [ "$(get SettingsShowing)" = "(<$wanted>,)" ] || fail "the settings are not as last asked: $(get SettingsShowing)"
  xdotool windowfocus --sync "$clock_window" windowraise "$clock_window" mousemove 10 10 mousemove 20 20
else
  [ "$(awk '/^reply/ {print $2}' <<<"$report")" -gt $((calls / 2)) ] || fail "most day switches not served"
  # The last call asked for the second day when the count is even, else the first.
  wanted=$(( calls % 2 == 0 ? second_day : first_day ))
  [ "$(get SelectedDate)" = "(<int64 $wanted>,)" ] || fail "the last day asked for is not shown: $(get SelectedDate)"
  [ "$(get Slots | grep -o "'start': <int64 [0-9]*>" | head -1)" = "'start': <int64 $((wanted + 9 * 3600))>" ] \
    || fail "the slots are not the last day's"
fi

# Stills came on time all along: from the last before the flood to the first
# after it, none more than a tick apart (30 s, with some slack for a busy
# machine).
before="$(new_stills | awk -v t="$flood_began" '$1 <= t' | tail -1)"
for _ in $(seq 450); do
  [ -n "$(new_stills | awk -v t="$flood_ended" '$1 > t')" ] && break
  sleep 0.1
done
gap="$(new_stills | awk -v from="$before" -v t="$flood_ended" '
  $1 >= from { if (seen) { d = $1 - last; if (d > gap) gap = d } last = $1; seen = 1; if ($1 > t) { done = 1; exit } }
  END { if (!done) print "none"; else printf "%.1f", gap }')"
if [ "$gap" = none ]; then
  fail "no still within 45 s after the flood"
else
  echo "stills from before the flood to after it came at most ${gap} s apart"
  awk "BEGIN {exit !($gap <= 40)}" || fail "stills came ${gap} s apart during the flood"
fi

kill "$clock_pid" "$velmora_pid"
wait "$velmora_pid"
if [ "$failures" -gt 0 ]; then
  echo "velmora log:"; tail -50 "$HOME/velmora.log"
  exit 1
fi
echo "$kind flood smoke: all checks passed"
