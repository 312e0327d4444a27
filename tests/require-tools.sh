# Sourced by the test wrappers. require_tools TOOL...: fails the test when a
# tool is not installed, naming it: scripts/deps installs every tool a test
# uses, so a missing one is a broken setup, never a reason to pass over it.
require_tools() {
  local missing=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "FAIL: not installed: ${missing[*]} (scripts/deps installs it)"
  exit 1
}
