#!/usr/bin/env bash
# A burst of scripting calls at a running Velmora: BURST_CALLS (default 500)
# calls, mixed, fired by BURST_CLIENTS (default 8) clients at once through
# velmoractl (and gdbus for the bus's own value types): property reads, days,
# slots and stills shown, the settings and the breakdown shown and hidden,
# screenshots under odd names, bad numbers and dates, very long and odd
# strings, wrong value types, and the window minimised and brought back now
# and then (xdotool) while the others call. Each answer is judged against what
# that call may answer (its output and exit status); prints the figures: how
# many calls were answered as they should be, any that were not (with what
# they answered), the slowest answers, and every file written under HOME
# outside the program's folders (the screenshot names try to climb out).
#
# Usage: bench/shell/script_burst.sh VELMORACTL
# Run it in the program's session (DBUS_SESSION_BUS_ADDRESS, DISPLAY and HOME
# as the program has them); bench/shell/probe-drive.sh HOME burst does, and
# pings the window meanwhile. BURST_SEED seeds the mix (default 1).
set -uo pipefail
ctl="$(realpath "${1:?velmoractl}")"
calls="${BURST_CALLS:-500}"
clients="${BURST_CLIENTS:-8}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
shots="$HOME/Downloads/Velmora"
touch "$work/before"
sleep 1 # file times are coarse: what the burst writes is newer

object=(--session --dest org.velmora.Velmora --object-path /org/velmora/Velmora)
app=org.velmora.Velmora.Application
long_x="$(head -c 3000 /dev/zero | tr '\0' x)"
too_long="$(head -c 20000 /dev/zero | tr '\0' 7)"
long_name="$(for _ in $(seq 120); do printf 'ä漢'; done)"

# What the program says for a failure of its own: "(number)" at the end.
own_error='^1\|\|velmoractl: execution error: .+ \((1001|-1715|-1728|8)\)$'
too_large='^1\|\|velmoractl: The arguments are too large\.$'
ok_or_state="^0\|\|\$|$own_error"
ok_any='^0\|'

# call N: runs a call of kind N (mod 36) and prints "ok MS KIND", or
# "wrong MS KIND status|stdout|stderr" when its answer is not one it may give.
call() {
  local accept out err status kind=$(($1 % 36))
  case "$kind" in
    0) accept='^0\|(Watching|Paused|Needs Screen Recording|Unknown)\|$'; set -- "$ctl" get status ;;
    1) accept='^0\|(true|false)\|$'; set -- "$ctl" get paused ;;
    2) accept='^0\|[0-9]{4}-[0-9]{2}-[0-9]{2}T[^|]+\|$'; set -- "$ctl" get selected-date ;;
    3) accept='^0\|(true|false)\|$'; set -- "$ctl" get settings-showing ;;
    4) accept="$ok_any"; set -- "$ctl" get slots ;;
    5) accept="^0\|[^|]*\|\$|$own_error"; set -- "$ctl" get slot 1 name ;;
    6) accept="$ok_any"; set -- "$ctl" --json get focused-slot ;;
    7) accept='^0\|\[.*\]\|$'; set -- "$ctl" --json get slots ;;
    8) accept='^0\|\|$'; set -- "$ctl" show date today ;;
    9) accept='^0\|\|$'; set -- "$ctl" show date yesterday ;;
    10) accept='^1\|\|.*\(-1715\)$'; set -- "$ctl" show date 2020-02-30 ;;
    11) accept='^1\|\|.*\(-1715\)$'; set -- "$ctl" show date "$long_x" ;;
    12) accept="$too_large"; set -- "$ctl" show date "$too_long" ;;
    13) accept="$ok_or_state"; set -- "$ctl" show slot 1 ;;
    14) accept='^1\|\|.*\(-1728\)$'; set -- "$ctl" show slot 999999 ;;
    15) accept='^1\|\|.*\((-1728|-1715)\)$'; set -- "$ctl" show slot -- -1 ;;
    16) accept='^1\|\|.*\(-1715\)$'; set -- "$ctl" show slot 1e3 ;;
    17) accept='^1\|\|.*\(-1715\)$'; set -- "$ctl" show slot "１" ;;
    18) accept="$ok_or_state"; set -- "$ctl" show still 2 ;;
    19) accept='^1\|\|.*\((-1728|-1715|1001)\)$'; set -- "$ctl" show still 0 ;;
    20) accept="$ok_or_state"; set -- "$ctl" show settings ;;
    21) accept="$ok_or_state"; set -- "$ctl" hide settings ;;
    22) accept="$ok_or_state"; set -- "$ctl" show breakdown ;;
    23) accept="$ok_or_state"; set -- "$ctl" hide breakdown ;;
    24) accept='^0\|\|$'; set -- "$ctl" show replay ;;
    25) accept='^0\|\|$'; set -- "$ctl" set paused "$( (($1 % 2)) && echo true || echo false)" ;;
    26) accept="^0\|$shots/velmora-[^/|]+\.png\|\$|$own_error"; set -- "$ctl" capture screenshot ;;
    27) accept="^0\|$shots/-\.\.-escape\.png\|\$|$own_error"; set -- "$ctl" capture screenshot named ../../escape ;;
    28) accept="^0\|$shots/-etc-passwd\.png\|\$|$own_error"; set -- "$ctl" capture screenshot named /etc/passwd ;;
    29) accept="^0\|$shots/[^/|]+\.png\|\$|$own_error"; set -- "$ctl" capture screenshot named "$long_name" ;;
    30) accept="^0\|$shots/[^/|]+\.png\|\$|$own_error"; set -- "$ctl" capture screenshot named $'line\nbreak\ttab' ;;
    31) accept="^0\|$shots/velmora-[^/|]+\.png\|\$|$own_error"; set -- "$ctl" capture screenshot named .. ;;
    32) accept='^1\|\|.*MissingParameter: .*$'
        set -- gdbus call "${object[@]}" --method "$app.ShowSlot" "<[byte 1, 2]>" ;;
    33) accept='^1\|\|.*MissingParameter: .*$'
        set -- gdbus call "${object[@]}" --method "$app.ShowDate" "<3.5>" ;;
    34) accept='^1\|\|.*(UnknownProperty|PropertyReadOnly).*$'
        set -- gdbus call "${object[@]}" --method org.freedesktop.DBus.Properties.Set "$app" SlotIndex "<int64 3>" ;;
    35) if (($1 % 72 == 35)) && [ -n "${window:-}" ]; then
          # The window minimised or brought back under the other clients'
          # calls (a screenshot of a minimised window fails with its own
          # error). Closing it would end the program: there is no tray here.
          accept='^0\|'
          if (($1 % 144 == 35)); then set -- xdotool windowminimize "$window"; else set -- xdotool windowactivate "$window"; fi
        else
          accept='^0\|\(\{.*\},\)\|$'; set -- gdbus call "${object[@]}" --method org.freedesktop.DBus.Properties.GetAll "$app"
        fi ;;
  esac
  local started ended
  started="$(date +%s%N)"
  out="$("$@" 2>"$work/err.$client_id")"
  status=$?
  ended="$(date +%s%N)"
  err="$(tr '\n' ' ' <"$work/err.$client_id" | sed 's/ $//')"
  out="$(printf '%s' "$out" | tr '\n' ' ')"
  local answer="$status|$out|$err"
  if [[ "$answer" =~ $accept ]]; then
    echo "ok $(((ended - started) / 1000000)) $kind"
  else
    echo "wrong $(((ended - started) / 1000000)) $kind ${answer:0:300}"
  fi
}

# The main window: the largest of those named so (Qt's leader window is 1×1).
window=""
for candidate in $(xdotool search --name '^Velmora$' 2>/dev/null); do
  xwininfo -id "$candidate" 2>/dev/null | grep -q 'Width: 1$' || window="$candidate"
done
export window
client() {
  local id="$1" i=0 n
  client_id="$id"
  RANDOM=$((${BURST_SEED:-1} * 100 + id))
  for ((i = id; i < calls; i += clients)); do
    n=$RANDOM
    call "$n"
  done >"$work/client-$id"
}
t0="$(date +%s%N)"
for ((c = 0; c < clients; c++)); do client "$c" & done
wait
t1="$(date +%s%N)"

cat "$work"/client-* >"$work/all"
total="$(wc -l <"$work/all")"
right="$(grep -c '^ok ' "$work/all")"
wrong="$(grep -c '^wrong ' "$work/all")"
printf 'burst: %d calls from %d clients in %.1f s: %d answered as they should be, %d not\n' \
  "$total" "$clients" "$(echo "($t1 - $t0) / 1000000000" | bc -l)" "$right" "$wrong"
awk '{ print $2 }' "$work/all" | sort -n | awk '{ v[n++] = $1 } END {
  printf "call times: median %d ms, p99 %d ms, longest %d ms\n", v[int(n / 2)], v[int(n * 0.99)], v[n - 1] }'
grep '^wrong ' "$work/all" | sort -k3,3n -u | sed 's/^wrong [0-9]* /  wrong answer to call kind /'

# Files written during the burst outside the program's folders.
outside="$(find "$HOME" -newer "$work/before" -type f \
  ! -path "$HOME/data/Velmora/*" ! -path "$HOME/config/Velmora/*" ! -path "$HOME/cache/*" \
  ! -path "$shots/*" 2>/dev/null)"
echo "files written outside the program's folders: $(printf '%s' "$outside" | grep -c .)"
[ -n "$outside" ] && printf '  %s\n' $outside
echo "screenshots in $shots: $(find "$shots" -maxdepth 1 -type f | wc -l)"
[ "$wrong" = 0 ] && [ -z "$outside" ]
