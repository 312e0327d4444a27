#!/usr/bin/env bash
# The installed scripting interface description must be accepted by the
# desktop's code generators, Qt's ($1, qdbusxml2cpp) and GLib's
# (gdbus-codegen), so that a client in either can be generated from it.
set -uo pipefail
qdbusxml2cpp="$1" xml="$2"
source "$(dirname "$0")/require-tools.sh"
require_tools "$qdbusxml2cpp" gdbus-codegen
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
status=0
run() { # what, command...
  local what="$1"
  shift
  if ! "$@" >"$out/log" 2>&1 || grep -qi "warning\|error" "$out/log"; then
    echo "FAIL: $what rejects $(basename "$xml"):"
    cat "$out/log"
    status=1
  fi
}
run "qdbusxml2cpp (proxy)" "$qdbusxml2cpp" -p "$out/proxy" "$xml"
run "qdbusxml2cpp (adaptor)" "$qdbusxml2cpp" -a "$out/adaptor" "$xml"
run "gdbus-codegen" gdbus-codegen --output-directory "$out" --generate-c-code generated "$xml"
[ $status -eq 0 ] && echo "interface XML: both generators accept it"
exit $status
