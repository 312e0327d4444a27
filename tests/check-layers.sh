#!/usr/bin/env bash
# Fails when a folder of src/ includes a header of a layer it may not use.
set -uo pipefail
src="$1/src"
declare -A allowed=(
  [platform]="platform"
  [core]="core platform"
  [store]="store core platform"
  [capture]="capture store core platform"
  [checkin]="checkin store core platform"
  [model]="model capture checkin store core platform"
  [replay]="replay model capture checkin store core platform"
  [settings]="settings model capture checkin store core platform"
  [scripting]="scripting model capture checkin store core platform"
  [shell]="shell replay settings scripting model capture checkin store core platform"
  # The scripting client speaks only D-Bus: no layer of the program.
  [velmoractl]=""
)
status=0
for folder in "${!allowed[@]}"; do
  [ -d "$src/$folder" ] || continue
  while IFS= read -r line; do
    file="${line%%:*}"
    used="$(sed -E 's|.*#include "([a-z]+)/.*|\1|' <<<"$line")"
    # Only the tests and benchmarks may reach the simulated platform.
    if grep -q '#include "platform/sim/' <<<"$line" && [[ "$file" != "$src/platform/sim/"* ]]; then
      echo "$file: includes the simulated platform"; status=1; continue
    fi
    if ! grep -qw -- "$used" <<<"${allowed[$folder]}"; then
      echo "$file: layer '$folder' may not include '$used/'"; status=1
    fi
  done < <(grep -rnE '^#include "[a-z]+/' "$src/$folder" --include=*.h --include=*.cpp)
done
exit $status
