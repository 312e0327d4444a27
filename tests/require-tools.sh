# Sourced by the test wrappers. require_tools TOOL...: stops the test when a
# tool is not installed, naming it. On CI (CI=true) that is a failure, since
# scripts/deps installs every tool a test uses; elsewhere ctest reports the
# test as skipped (exit 77).
require_tools() {
  local missing=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "${CI:-}" = true ]; then
    echo "FAIL: not installed: ${missing[*]} (scripts/deps installs it)"
    exit 1
  fi
  echo "skipped: not installed: ${missing[*]} (scripts/deps installs it)"
  exit 77
}
